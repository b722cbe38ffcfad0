#pragma once

// Everything the timeline decides: its zoom, what it lays out where, the
// scroll that follows the playhead and the hand scroll that seeks, clicks,
// pinches, clip drags and trims. Its QML draws the layout and forwards
// pointer events here, in the view's own coordinates. It reads the editor
// store and changes the document only through it. Interface thread only.

#include "clip_list_model.h"
#include "edit_trim_speed.h"
#include "editing_controller.h"
#include "editor_store.h"
#include "row_model.h"
#include "timeline_layout.h"
#include "waveform_peaks.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>

namespace ruvo {

class TimelineController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::EditingController* editing READ editing WRITE setEditing NOTIFY editingChanged)
    // The item whose touches count for the pinch. They are watched on their
    // way to it, never taken, so scrolling and clips still get them.
    Q_PROPERTY(QQuickItem* touchArea READ touchArea WRITE setTouchArea NOTIFY editingChanged)
    Q_PROPERTY(double pps READ pps NOTIFY zoomChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY layoutChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY layoutChanged)
    // All lanes fit: a plain vertical wheel moves along time instead.
    Q_PROPERTY(bool wheelScrollsTime READ wheelScrollsTime NOTIFY layoutChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool userScrolling READ userScrolling WRITE setUserScrolling NOTIFY layoutChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY layoutChanged)
    Q_PROPERTY(bool pinching READ pinching NOTIFY layoutChanged)
    // A pointer holds the selected clip or a trim handle: the view must not
    // start scrolling under it, whatever kind of pointer it is.
    Q_PROPERTY(bool holding READ holding NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    // Roles: laneKind, laneTop, laneHeight, and the lane's hint button:
    // hintShown, hintX, hintText.
    Q_PROPERTY(ruvo::RowModel* lanes READ lanes CONSTANT)
    // Roles: markX, dotX, markLabel.
    Q_PROPERTY(ruvo::RowModel* marks READ marks CONSTANT)
    // Roles: itemId, junctionX, junctionY (its centre), hasTransition,
    // junctionName, junctionIcon.
    Q_PROPERTY(ruvo::RowModel* junctions READ junctions CONSTANT)
    Q_PROPERTY(double addX READ addX NOTIFY layoutChanged)
    Q_PROPERTY(double addY READ addY NOTIFY layoutChanged)
    Q_PROPERTY(double mainTop READ mainTop NOTIFY layoutChanged)
    Q_PROPERTY(double mainHeight READ mainHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool mainMuted READ mainMuted NOTIFY layoutChanged)
    Q_PROPERTY(QString muteName READ muteName NOTIFY layoutChanged)
    Q_PROPERTY(QString muteIcon READ muteIcon NOTIFY layoutChanged)
    Q_PROPERTY(ruvo::ClipListModel* clips READ clips CONSTANT)
  public:
    explicit TimelineController(QObject* parent = nullptr);
    ~TimelineController() override;

    EditingController* editing() const { return m_editing; }
    void setEditing(EditingController* editing);
    // For tests without an editor screen: the store alone, and the sound's
    // peaks when the test looks at them.
    void attach(EditorStore& store);
    void setWaveforms(std::unique_ptr<WaveformLibrary> library);
    QQuickItem* touchArea() const { return m_touchArea; }
    void setTouchArea(QQuickItem* area);

    double pps() const { return m_pps; }
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    double viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(double height);
    bool wheelScrollsTime() const { return m_layout.contentHeight <= m_viewportHeight; }
    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_windowHeight; }
    void setWindowHeight(double height);
    bool userScrolling() const { return m_userScrolling; }
    void setUserScrolling(bool scrolling);
    bool playing() const;
    bool pinching() const { return m_pinch.has_value(); }
    bool holding() const { return m_drag.has_value() || m_trim.has_value(); }
    double contentWidth() const { return m_layout.contentWidth; }
    double contentHeight() const { return m_layout.contentHeight; }
    RowModel* lanes() { return &m_lanes; }
    RowModel* marks() { return &m_marks; }
    RowModel* junctions() { return &m_junctions; }
    double addX() const { return m_layout.addX; }
    double addY() const { return m_layout.addY; }
    double mainTop() const;
    double mainHeight() const;
    bool mainMuted() const { return m_layout.mainMuted; }
    // The switch offers the opposite of what is.
    QString muteName() const {
        return mainMuted() ? QStringLiteral("Activar audio") : QStringLiteral("Silenciar audio");
    }
    QString muteIcon() const { return mainMuted() ? QStringLiteral("mute") : QStringLiteral("volume"); }
    ClipListModel* clips() { return &m_clips; }

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    // A wheel step over the view; true when it zoomed (Ctrl held), so the
    // view's own scrolling must not act on it.
    Q_INVOKABLE bool wheel(double angleDeltaY, bool control);
    // Where a plain vertical wheel step takes the scroll: 48 px of time per
    // notch, later when the wheel turns towards the user.
    Q_INVOKABLE double wheelScrollTarget(double angleDeltaY) const;
    // Touch points, for the two-finger pinch.
    Q_INVOKABLE void touchPressed(int id, double x);
    Q_INVOKABLE void touchMoved(int id, double x);
    Q_INVOKABLE void touchReleased(int id);

    // The view's horizontal offset after every scroll, whoever caused it.
    Q_INVOKABLE void scrolled(double offset);
    // A click on the ruler or a lane's empty background, x in the view.
    Q_INVOKABLE void seekAt(double x);

    // A drag of the selected clip's body, x in scene coordinates: press,
    // moves, and the release or cancellation that ends it. Nothing moves
    // before 6 px; a drag that never got there acts as a click.
    Q_INVOKABLE void pressClip(const QString& id, double x);
    Q_INVOKABLE void moveClip(double x);
    Q_INVOKABLE void releaseClip();
    // A click, or the toggle's own action: selects or deselects.
    Q_INVOKABLE void toggleClip(const QString& id);

    // A trim handle of the selected clip, "left" or "right", x in scene
    // coordinates; the end is a release or a cancellation.
    Q_INVOKABLE void pressTrim(const QString& edge, double x);
    Q_INVOKABLE void moveTrim(double x);
    Q_INVOKABLE void endTrim();

    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void junction(const QString& itemId);
    Q_INVOKABLE void addClips();
    Q_INVOKABLE void addText();
    Q_INVOKABLE void addAudio();
    // The hint button of the lane in row `lane` of lanes.
    Q_INVOKABLE void addFromHint(int lane);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void editingChanged();
    void zoomChanged();
    void layoutChanged();
    // Lists of their own, so that views rebuild them only when they change.
    // The view scrolls itself there (to keep the playhead centred).
    void scrollRequested(double x);
    // The editor screen's callbacks.
    void addClipsRequested();
    void addTextRequested();
    void addAudioRequested();
    void transitionRequested(const QString& itemId);

  private:
    struct ClipDrag {
        std::string id;
        double pressX = 0;
        Snapshot before;
        Micros start = 0;
        Micros duration = 0;
        bool main = false;
        bool moved = false;
        double displacement = 0;
    };
    struct Trim {
        std::string id;
        TrimEdge edge = TrimEdge::Left;
        double pressX = 0;
        Snapshot before;
    };
    struct Pinch {
        double distance = 0;
        double pps = 0;
    };

    EditorStore* store() const { return m_store; }
    void listen(EditorStore* store);
    void setPps(double pps);
    void relayout();
    void follow();
    void finishDrag();
    Micros frame() const;
    const timeline::Peaks* peaksFor(const MediaAsset& media);

    void watchWindow();

    QPointer<EditingController> m_editing;
    QPointer<QQuickItem> m_touchArea;
    QPointer<QQuickWindow> m_touchWindow;
    EditorStore* m_store = nullptr;
    StoreSubscription m_subscription;
    std::unique_ptr<WaveformLibrary> m_waveforms;
    double m_pps = timeline::kStartPps;
    double m_viewportWidth = 0;
    double m_viewportHeight = 0;
    double m_windowWidth = 0;
    double m_windowHeight = 0;
    double m_scrollX = 0;
    bool m_programmaticScroll = false;
    bool m_userScrolling = false;
    std::map<int, double> m_touches;
    std::optional<Pinch> m_pinch;
    std::optional<ClipDrag> m_drag;
    std::optional<Trim> m_trim;
    timeline::TimelineLayout m_layout;
    ClipListModel m_clips;
    RowModel m_lanes{{"laneKind", "laneTop", "laneHeight", "hintShown", "hintX", "hintText"}};
    RowModel m_marks{{"markX", "dotX", "markLabel"}};
    RowModel m_junctions{
        {"itemId", "junctionX", "junctionY", "hasTransition", "junctionName", "junctionIcon"}};
};

} // namespace ruvo
