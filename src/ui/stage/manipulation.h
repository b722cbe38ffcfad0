#pragma once

// What pointers, the corner handle and the wheel do to the selected item on
// the picture: pick, move with centre snap, pinch, corner scale and turn,
// wheel bursts. Each gesture shows its states with `live` and ends with one
// `commitFrom`, so it is one undo step; a burst of wheel events ends 400 ms
// after its last event. Interface thread only.

#include "editor_store.h"
#include "restartable_timer.h"
#include "stage_geometry.h"

#include <QImage>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

namespace ruvo::stage {

inline constexpr std::chrono::milliseconds kWheelCommitDelay{400};

class Manipulation {
  public:
    // `togglePlay` is the editor's play command; `wheelTimer` closes bursts.
    Manipulation(EditorStore& store, std::unique_ptr<RestartableTimer> wheelTimer,
                 std::function<void()> togglePlay);
    // Ends whatever gesture or burst is open as its undo step.
    ~Manipulation();
    Manipulation(const Manipulation&) = delete;
    Manipulation& operator=(const Manipulation&) = delete;

    // The layer's size in its own pixels; an empty size shows nothing.
    void setLayer(QSizeF size, double pixelRatio);
    QSizeF layer() const { return m_layer; }

    // The boxes at the playhead, none during playback.
    const std::vector<HitBox>& boxes();
    // The selected item's box, when it has one.
    std::optional<HitBox> selectedBox();

    // Pointers in layer pixels; one the window takes away is released too.
    void press(int pointer, QPointF at);
    void move(int pointer, QPointF at);
    void release(int pointer);

    // The corner handle of the selection box, held by one pointer; others
    // on it are ignored.
    void pressCorner(int pointer, QPointF at);
    void moveCorner(int pointer, QPointF at);
    void releaseCorner(int pointer);

    // One wheel step; `up` when the wheel turned away from the user.
    void wheel(bool up, bool shift);

    bool verticalGuide() const { return m_verticalGuide; }
    bool horizontalGuide() const { return m_horizontalGuide; }
    bool gestureOpen() const;

  private:
    struct Tap {
        int pointer;
        QPointF start;
        bool moved = false;
    };
    struct Move {
        int pointer;
        std::string id;
        QPointF start;
        Transform from;
        Snapshot before;
        bool moved = false;
    };
    struct Pinch {
        int first, second;
        std::string id;
        double distance, angle;
        Transform from;
        Snapshot before;
    };
    struct Corner {
        int pointer;
        std::string id;
        QPointF centre;
        double distance, angle;
        Transform from;
        Snapshot before;
    };
    using Gesture = std::variant<std::monostate, Tap, Move, Pinch, Corner>;

    using Pointers = std::vector<std::pair<int, QPointF>>;
    Pointers::iterator findPointer(int pointer);
    std::optional<Transform> transformOf(const std::string& id) const;
    void setTransform(const std::string& id, const Transform& transform);
    Move startMove(int pointer, const std::string& id, QPointF at) const;
    void scaleAndTurn(const std::string& id, const Transform& from, double ratio, double turn);
    // Commits the gesture's step when it has one and forgets the gesture.
    void finishGesture();
    void finishWheel();
    // A commit only lands on the project its gesture began on.
    void commit(const Snapshot& before);
    void showGuides(bool vertical, bool horizontal);

    EditorStore& m_store;
    std::unique_ptr<RestartableTimer> m_wheelTimer;
    std::function<void()> m_togglePlay;
    QSizeF m_layer;
    double m_pixelRatio = 1;

    QImage m_measureTarget{4, 4, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<render::Canvas> m_measure;
    // What the cached boxes were computed for.
    struct BoxKey {
        const void* project = nullptr;
        Micros playhead = -1;
        bool playing = false;
        QSizeF layer;
        double pixelRatio = 0;
        bool operator==(const BoxKey&) const = default;
    };
    BoxKey m_boxKey;
    std::vector<HitBox> m_boxes;

    Pointers m_pointers; // in the order they went down
    Gesture m_gesture;
    std::optional<Snapshot> m_wheelBefore;
    struct WheelTurn {
        std::string id;    // the item the burst turns
        double from = 0;   // its rotation when the burst first turned it
        double degrees = 0; // the burst's total turn
    };
    WheelTurn m_wheelTurn;
    bool m_verticalGuide = false;
    bool m_horizontalGuide = false;
};

} // namespace ruvo::stage
