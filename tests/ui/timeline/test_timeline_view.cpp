/*
 * Drives the real timeline view with mouse, touch and wheel events and checks what reaches the
 * project store. Each test builds a project, opens it in a TimelineScene or, once, in the whole
 * app, finds controls by their accessible names, acts on them and then reads the selection,
 * playhead, undo steps or project back. Positions are given in view coordinates, with the playhead
 * at x 200, or at 640 in the 1280 px scenes, and 64 px per second. The view updates some items
 * later than the store, so checks on what is shown often wait with the QTRY macros, while checks
 * on the store follow directly.
 */
#include "timeline_fixture.h"
#include "timeline_scene.h"

#include "fixtures.h"
#include "item_time.h"
#include "waveform_peaks.h"

#include <QSignalSpy>

#include <fstream>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be imported by name, or the linker may leave it out and
// its types would not be found when the view loads.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace ruvo;
using fixture::ProjectBuilder;
using fixture::sec;

namespace {

// Every visible text item showing `text`.
int textsShowing(QQuickItem* item, const QString& text) {
    // An item hidden by its parent also reports itself as not visible, so the whole subtree can be
    // skipped. Being scrolled out of sight does not count as hidden.
    if (!item->isVisible()) return 0;
    // The match is on the whole string, so "3.0s" does not count a text reading "Foto, 3.0s". The
    // type check keeps out other items that happen to have a text property.
    int found = item->property("text").toString() == text && item->inherits("QQuickText");
    for (QQuickItem* child : item->childItems())
        found += textsShowing(child, text);
    return found;
}

// Appends the ids in track order to the caller's vector, which should therefore start empty. Each
// clip lasts 2 s, which is 128 px at the starting zoom.
ProjectBuilder threeClips(std::vector<std::string>& ids) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec, 12);
    for (int i = 0; i < 3; ++i)
        ids.push_back(built.main(video, 2 * sec));
    return built;
}

// A 10 s main clip and a 1 s overlay clip at 0, with a neighbour at 3 s
// when asked for; `moved` is the overlay clip's id.
ProjectBuilder withOverlay(std::string& moved, bool neighbour = false) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    built.main(video, 10 * sec);
    moved = built.overlay(video, 0, sec);
    if (neighbour) built.overlay(video, 3 * sec, sec);
    return built;
}

// Track 0 is the main track, and its item order is what a reorder changes.
std::vector<std::string> mainOrder(const Project& project) {
    std::vector<std::string> ids;
    for (const auto& item : project.tracks[0]->items)
        ids.push_back(itemId(*item));
    return ids;
}

// The levels the view was given for its first audio clip.
QList<qreal> levelsShown(TimelineScene& scene) {
    ClipListModel& model = *scene.timeline->clips();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (model.data(index, ClipListModel::KindRole).value<ClipListModel::Kind>() ==
            ClipListModel::Kind::Audio)
            return model.data(index, ClipListModel::LevelsRole).value<QList<qreal>>();
    }
    // An empty list has two meanings here: no audio clip in the model, or one whose levels have
    // not been measured yet. Callers need an audio clip in the project to tell them apart.
    return {};
}

// sendEvent delivers before it returns and does not take ownership, so the event can live on the
// stack and the caller can check the result on the next line.
void deactivate(QQuickWindow* window) {
    QEvent event(QEvent::WindowDeactivate);
    QGuiApplication::sendEvent(window, &event);
}

// An angleY of 120 is one notch of an ordinary wheel, positive when turned away from the user. The
// pixel delta stays empty, as with a plain mouse, so the view has to work from the angle.
void wheel(QQuickWindow* window, QPoint at, int angleY, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

} // namespace

// Qt Test runs each private slot as a test of its own. Every slot creates a new scene or app, so
// no zoom, selection or undo history carries over between them.
class TimelineViewTest : public QObject {
    Q_OBJECT

  private slots:
    void anEmptyProjectShowsMarksTheAddButtonAndHints() {
        TimelineScene scene(ProjectBuilder{}.project);
        QVERIFY(scene.timeline);
        QVERIFY(scene.app.one("Línea de tiempo"));
        for (const auto label : {"00:00", "00:05", "00:10"})
            QTRY_COMPARE(textsShowing(scene.view, label), 1);
        // The marks stop at 10 s for an empty project. The 00:10 mark lies 640 px right of the
        // playhead, and it is still counted because textsShowing looks at visibility, not at the
        // view's edges.
        QCOMPARE(textsShowing(scene.view, "00:15"), 0);
        QQuickItem* add = scene.app.one("Agregar clips");
        QVERIFY(add);
        // 10 px right of the centred playhead, 8 px below the main lane's top.
        QCOMPARE(add->mapToItem(scene.view, QPointF(0, 0)), QPointF(200 + 10, 28 + 10 + 8));
        QVERIFY(scene.app.one("Agregar texto") && scene.app.one("Agregar audio"));
        QVERIFY(scene.app.one("Silenciar audio"));
    }

    // The trim handles exist only for the selected clip, so their coming and going shows that the
    // view follows the store's selection in both directions.
    void clickingAClipTogglesItsSelectionAndHandles() {
        ProjectBuilder built;
        const auto clip = built.main(built.asset("image"), 3 * sec);
        TimelineScene scene(built.project);
        QTRY_VERIFY(scene.app.one("Foto, 3.0s"));
        QVERIFY(!scene.app.one("Recortar inicio"));
        scene.app.click(scene.app.one("Foto, 3.0s"));
        QCOMPARE(scene.store().selectedId(), clip);
        QTRY_VERIFY(scene.app.one("Recortar inicio") && scene.app.one("Recortar final"));
        QCOMPARE(textsShowing(scene.view, "3.0s"), 1);
        scene.app.click(scene.app.one("Foto, 3.0s"));
        QVERIFY(!scene.store().selectedId());
        QTRY_VERIFY(!scene.app.one("Recortar inicio"));
    }

    void aPressMovedUnderSixPixelsIsAClick() {
        std::vector<std::string> ids;
        const auto built = threeClips(ids);
        TimelineScene scene(built.project);
        // The clip is selected first so that a click has something to undo: the selection being
        // cleared below proves the 5 px movement was taken as a click. A drag would have kept the
        // selection.
        scene.store().select(ids[0]);
        QTRY_VERIFY(scene.app.one("Recortar final"));
        const QPoint from = scene.at(200 + 40, 28 + 10 + 28);
        scene.drag(from, from + QPoint(5, 0));
        QVERIFY(!scene.store().selectedId());
        QCOMPARE(mainOrder(scene.project()), ids);
        // A press that moves nothing must not leave an empty undo step behind.
        QVERIFY(!scene.store().canUndo());
    }

    void draggingTheFirstOfThreeReordersInOneStep() {
        // 128 px clips from x 200: the second's midpoint at 392, the third's at 520.
        const std::vector<std::pair<int, std::vector<int>>> cases = {{160, {1, 0, 2}},
                                                                     {300, {1, 2, 0}}};
        // The playhead is at x 640 in this scene, so the midpoints are 832 and 960. The press is
        // at 680: moving by 160 ends at 840, past the second clip's midpoint only, and moving by
        // 300 ends at 980, past both.
        for (const auto& [distance, order] : cases) {
            std::vector<std::string> ids;
            const auto built = threeClips(ids);
            TimelineScene scene(built.project, {1280, 820}, 250);
            scene.store().select(ids[0]);
            QTRY_VERIFY(scene.app.one("Recortar final"));
            const QPoint from = scene.at(640 + 40, 28 + 10 + 30);
            scene.drag(from, from + QPoint(distance, 0));
            std::vector<std::string> expected;
            for (int index : order)
                expected.push_back(ids[static_cast<std::size_t>(index)]);
            QVERIFY(mainOrder(scene.project()) == expected);
            // However many pointer moves the drag is made of, it must leave a single undo step, so
            // that one undo restores the whole order.
            QCOMPARE(scene.store().past().size(), std::size_t(1));
            QCOMPARE(scene.store().selectedId(), ids[0]);
            scene.store().undo();
            QVERIFY(mainOrder(scene.project()) == ids);
        }
    }

    void anOverlayDragStopsAtItsNeighbourAndUndoesInOneStep() {
        std::string moved;
        TimelineScene scene(withOverlay(moved, true).project);
        scene.store().select(moved);
        QTRY_VERIFY(scene.app.one("Recortar final"));
        // The overlay lane: 28 + 10 + 56 + 8 = 102 to 142.
        const QPoint from = scene.at(200 + 30, 120);
        // 150 px would be about 2.3 s, but the moved clip is 1 s long and the neighbour starts at
        // 3 s, so the latest start that does not overlap is 2 s.
        scene.drag(from, from + QPoint(150, 0));
        QCOMPARE(itemStart(*findItem(scene.project(), moved)->item), 2 * sec);
        QCOMPARE(scene.store().past().size(), std::size_t(1));
        scene.store().undo();
        // One undo goes straight back to the start at 0, with no stop at positions passed during
        // the drag.
        QCOMPARE(itemStart(*findItem(scene.project(), moved)->item), 0.0);
    }

    void aTrimHandleTrimsLiveAsOneStep() {
        ProjectBuilder built;
        const auto clip = built.main(built.asset("video", 10 * sec), 2 * sec);
        TimelineScene scene(built.project);
        scene.store().select(clip);
        QTRY_VERIFY(scene.app.one("Recortar final"));
        const QPoint handle = scene.centreOf(scene.app.one("Recortar final"));
        // The last argument keeps the button down. The project already holds the trimmed duration,
        // 2 s less 32 / 64 s, but there is nothing to undo yet: the step is recorded only on
        // release.
        scene.drag(handle, handle - QPoint(32, 0), false);
        QCOMPARE(itemDuration(*findItem(scene.project(), clip)->item), 1.5 * sec);
        QVERIFY(!scene.store().canUndo());
        QTest::mouseRelease(scene.app.window, Qt::LeftButton, {}, handle - QPoint(32, 0));
        QCOMPARE(scene.store().past().size(), std::size_t(1));
    }

    void zoomButtonsAndControlWheelStopAtTheLimits() {
        TimelineScene scene(ProjectBuilder{}.project);
        QVERIFY(scene.app.one("Acercar") && scene.app.one("Alejar"));
        // A click multiplies the zoom by 1.4, so 64 passes 600 at the seventh click. The remaining
        // clicks show that the limit holds when pushed further.
        for (int i = 0; i < 14; ++i)
            scene.app.click(scene.app.one("Acercar"));
        QCOMPARE(scene.timeline->pps(), 600.0);
        // The ruler has to follow the zoom: the step is 1 s at 600 px/s, and 30 s at the lower
        // limit of 10, where 00:30 is the first mark after zero.
        QTRY_COMPARE(textsShowing(scene.view, "00:01"), 1);
        for (int i = 0; i < 14; ++i)
            scene.app.click(scene.app.one("Alejar"));
        QCOMPARE(scene.timeline->pps(), 10.0);
        QTRY_COMPARE(textsShowing(scene.view, "00:30"), 1);
        // One notch with Control held zooms by 1.15, from 10 to 11.5, so the wheel also works its
        // way back from the lower limit.
        wheel(scene.app.window, scene.at(100, 100), 120, Qt::ControlModifier);
        QCOMPARE(scene.timeline->pps(), 11.5);
    }

    void handScrollSeeksToWholeFramesAndFollowingDoesNotFeedBack() {
        ProjectBuilder built;
        built.main(built.asset("video", 60 * sec, 12), 60 * sec);
        TimelineScene scene(built.project);
        // This time falls between frames 37 and 38 at 30 frames per second. Scrolling the view to
        // follow it must not be mistaken for a hand scroll, which would snap the playhead to a
        // frame.
        scene.store().setPlayhead(1234567);
        QCOMPARE(scene.store().playhead(), 1234567.0);
        auto* flick = scene.app.one("Línea de tiempo");
        QTRY_COMPARE(flick->property("contentX").toDouble(), 1.234567 * 64);

        // A drag on the empty text lane scrolls the lanes to the left.
        const QPoint from = scene.at(300, 28 + 10 + 56 + 8 + 16);
        scene.drag(from, from - QPoint(150, 0));
        // The view can glide on after the button is released and moves the playhead as it goes, so
        // the position is final only once the movement has ended.
        QTRY_VERIFY(!flick->property("moving").toBool());
        const double frames = scene.store().playhead() / (sec / 30.0);
        QVERIFY(scene.store().playhead() > 2 * sec);
        // Frame times are n / 30 s rounded to a whole microsecond, so the expected value has to go
        // through the same rounding to compare equal.
        QCOMPARE(scene.store().playhead(), roundHalfUp(std::round(frames) * sec / 30.0));
        // The view ends up exactly where the snapped playhead belongs, not where the hand left it.
        QTRY_COMPARE(flick->property("contentX").toDouble(), scene.store().playhead() / sec * 64);
    }

    void aPlainWheelMovesAlongTimeWhenTheLanesFit() {
        ProjectBuilder built;
        built.main(built.asset("video", 60 * sec, 12), 60 * sec);
        TimelineScene scene(built.project, {1280, 820}, 250);
        // With all lanes fitting in height there is nothing to scroll vertically, so a plain wheel
        // is free to move along time.
        QVERIFY(scene.timeline->wheelScrollsTime());
        for (int i = 0; i < 4; ++i)
            wheel(scene.app.window, scene.at(100, 60), -120, Qt::NoModifier);
        // 4 notches of 48 px at 64 px/s: about 3 s (each step lands on a
        // frame, and the next one starts there), on a frame.
        const double frames = scene.store().playhead() / (sec / 30.0);
        QCOMPARE(scene.store().playhead(), roundHalfUp(std::round(frames) * sec / 30.0));
        // A notch is 0.75 s, or 22.5 frames, so each step is off by up to half a frame. Four steps
        // add up to two frames at most, within the three allowed here.
        QVERIFY(std::abs(scene.store().playhead() - 3 * sec) < 3 * sec / 30.0);
        QCOMPARE(scene.timeline->pps(), 64.0);
        // Ten notches back are 480 px, or 7.5 s, far more than the 3 s available, so the playhead
        // must stop at 0 instead of going negative.
        wheel(scene.app.window, scene.at(100, 60), 120 * 10, Qt::NoModifier);
        QCOMPARE(scene.store().playhead(), 0.0);
    }

    void clickingTheRulerSeeks() {
        ProjectBuilder built;
        const auto clip = built.main(built.asset("video", 10 * sec), 10 * sec);
        TimelineScene scene(built.project);
        scene.store().select(clip);
        // y 14 is the middle of the 28 px ruler, and 128 px right of the playhead is 2 s at 64
        // px/s. The click also clears the selection made above.
        QTest::mouseClick(scene.app.window, Qt::LeftButton, {}, scene.at(200 + 128, 14));
        QCOMPARE(scene.store().playhead(), 2.0 * sec);
        QVERIFY(!scene.store().selectedId());
    }

    void twoTouchesPinchTheZoom() {
        TimelineScene scene(ProjectBuilder{}.project);
        QPointingDevice* touch = QTest::createTouchDevice();
        const int y = 28 + 10 + 56 + 8 + 16;
        // Each touchEvent statement sends its points when the temporary sequence is destroyed. A
        // finger that does not move has to be listed as stationary to stay part of the gesture.
        QTest::touchEvent(scene.app.window, touch).press(0, scene.at(150, y));
        QTest::touchEvent(scene.app.window, touch).stationary(0).press(1, scene.at(250, y));
        QTRY_VERIFY(scene.timeline->pinching());
        // The fingers go from 100 px to 200 px apart, so the zoom doubles from 64 to 128. Lifting
        // them must leave it there.
        QTest::touchEvent(scene.app.window, touch).stationary(0).move(1, scene.at(350, y));
        QCOMPARE(scene.timeline->pps(), 128.0);
        QTest::touchEvent(scene.app.window, touch).release(0, scene.at(150, y)).release(1, scene.at(350, y));
        QTRY_VERIFY(!scene.timeline->pinching());
        QCOMPARE(scene.timeline->pps(), 128.0);
    }

    void aFingerSelectsAndDragsAClipWithoutScrolling() {
        std::string moved;
        TimelineScene scene(withOverlay(moved).project);
        QPointingDevice* touch = QTest::createTouchDevice();
        const QPoint from = scene.at(200 + 30, 120);
        // The tap only selects, and that happens after the release. The second press then starts
        // on a selected clip, which is what lets the finger drag it.
        QTest::touchEvent(scene.app.window, touch).press(0, from);
        QTest::touchEvent(scene.app.window, touch).release(0, from);
        QTRY_COMPARE(scene.store().selectedId(), moved);
        QTest::touchEvent(scene.app.window, touch).press(0, from);
        // Small steps let the movement cross the drag threshold gradually, as a finger does,
        // giving the scrolling area its chance to take over the gesture.
        for (int dx = 4; dx <= 64; dx += 4)
            QTest::touchEvent(scene.app.window, touch).move(0, from + QPoint(dx, 0));
        QTest::touchEvent(scene.app.window, touch).release(0, from + QPoint(64, 0));
        QCOMPARE(itemStart(*findItem(scene.project(), moved)->item), sec);
        QCOMPARE(scene.store().past().size(), std::size_t(1));
        // A playhead still at 0 proves the lanes did not scroll, since scrolling by hand would
        // have moved it. The clip alone moved, by 64 px or 1 s.
        QCOMPARE(scene.store().playhead(), 0.0);
        QCOMPARE(scene.store().selectedId(), moved);
    }

    void junctionsNameTheirTransitionAndCallBack() {
        ProjectBuilder built;
        const auto video = built.asset("video", 10 * sec);
        MediaItem first = built.media(video, 0, 2 * sec);
        first.transitionOut = fixture::look("dissolve");
        const auto firstId = built.add(0, first);
        built.main(video, 2 * sec);
        built.main(video, 2 * sec);
        TimelineScene scene(built.project, {1280, 820}, 250);
        // Three clips have two junctions: the one after the first clip offers to change its
        // dissolve, the other to add a transition.
        QTRY_VERIFY(scene.app.one("Cambiar transición"));
        QCOMPARE(scene.app.named("Agregar transición").size(), 1);
        QSignalSpy asked(scene.timeline, &TimelineController::transitionRequested);
        scene.app.click(scene.app.one("Cambiar transición"));
        QCOMPARE(asked.size(), 1);
        // The signal carries the id of the clip before the junction, the one that stores the
        // transition.
        QCOMPARE(asked[0][0].toString().toStdString(), firstId);
        // The editor pauses, selects the clip and opens its transitions.
        QCOMPARE(scene.store().selectedId(), firstId);
        QCOMPARE(scene.app.state->editor()->editing().openPanel(), QStringLiteral("transition"));
    }

    void inTheEditorTheHintsOpenTheTextSheetAndTheAudioPanel() {
        // This needs the full app instead of a bare scene, because the panel and the text sheet
        // belong to the editor around the timeline. A new project is empty, so both hints are
        // there.
        AppHarness app;
        QVERIFY(app.openNewProject());
        QTRY_VERIFY(app.one("Línea de tiempo"));
        QTRY_VERIFY(app.one("Agregar audio"));
        app.click(app.one("Agregar audio"));
        QCOMPARE(app.state->editor()->editing().openPanel(), QStringLiteral("audio"));
        app.click(app.one("Agregar texto", "textHint"));
        QTRY_VERIFY(app.state->editor()->sheets().textEntryOpen());
        QVERIFY(app.one("Agregar clips"));
    }

    void theMuteSwitchFlipsTheMainTrack() {
        ProjectBuilder built;
        built.main(built.asset("video", 10 * sec), 10 * sec);
        TimelineScene scene(built.project);
        scene.app.click(scene.app.one("Silenciar audio"));
        // The store changes at once, while the button takes its new name when the view catches up.
        // The switch is an ordinary edit and counts as one undo step.
        QVERIFY(scene.project().tracks[0]->muted);
        QTRY_VERIFY(scene.app.one("Activar audio"));
        QCOMPARE(scene.store().past().size(), std::size_t(1));
    }

    void duringPlaybackOnlyZoomActs() {
        ProjectBuilder built;
        built.main(built.asset("image"), 3 * sec);
        built.main(built.asset("image"), 3 * sec);
        TimelineScene scene(built.project);
        scene.store().setPlaying(true);
        // Two adjacent clips normally have one junction, and it is hidden as long as playback
        // runs.
        QTRY_COMPARE(scene.app.named("Agregar transición").size(), 0);
        // Both clips share the same accessible name, so the first match is picked from the list
        // instead of asking for a single one.
        scene.app.click(scene.app.named("Foto, 3.0s").first());
        QVERIFY(!scene.store().selectedId());
        QVERIFY(!scene.app.one("Silenciar audio")->isEnabled());
        QVERIFY(!scene.app.one("Agregar clips")->isEnabled());
        scene.app.click(scene.app.one("Acercar"));
        QCOMPARE(scene.timeline->pps(), 64 * 1.4);
        scene.store().setPlaying(false);
        // The junction coming back shows that playback hides it for the time being and does not
        // drop it.
        QTRY_COMPARE(scene.app.named("Agregar transición").size(), 1);
    }

    void aGestureWhosePointerIsTakenAwayStillCommitsOnce() {
        std::string moved;
        TimelineScene scene(withOverlay(moved).project);
        scene.store().select(moved);
        QTRY_VERIFY(scene.app.one("Recortar final"));
        const QPoint from = scene.at(200 + 30, 120);
        // The button stays down, so the move of 64 px, or 1 s, is applied live but not yet
        // recorded when the window is deactivated.
        scene.drag(from, from + QPoint(64, 0), false);
        QCOMPARE(itemStart(*findItem(scene.project(), moved)->item), sec);
        // The window loses the pointer: the drag is cancelled, not lost.
        deactivate(scene.app.window);
        QCOMPARE(scene.store().past().size(), std::size_t(1));
        QCOMPARE(itemStart(*findItem(scene.project(), moved)->item), sec);
        // The release arrives after the gesture has ended, at the place where it began, and must
        // not pull the clip back. It also leaves the button up for the next press.
        QTest::mouseRelease(scene.app.window, Qt::LeftButton, {}, from);

        const QPoint handle = scene.centreOf(scene.app.one("Recortar final"));
        scene.drag(handle, handle + QPoint(32, 0), false);
        deactivate(scene.app.window);
        QCOMPARE(scene.store().past().size(), std::size_t(2));
        QCOMPARE(itemDuration(*findItem(scene.project(), moved)->item), 1.5 * sec);
        QTest::mouseRelease(scene.app.window, Qt::LeftButton, {}, handle + QPoint(32, 0));
        // The trim was already recorded when the window was deactivated, so the late release must
        // not add a third step.
        QCOMPARE(scene.store().past().size(), std::size_t(2));
    }

    void audioClipsShowTheirSoundOnceMeasuredAndKeepIt() {
        ProjectBuilder built;
        const auto song = built.asset("audio", 2 * sec);
        built.audio(song, 0, 2 * sec);
        TimelineScene scene(built.project);
        // The sound is looked up in the project's media folder under the asset's id, and the
        // measured peaks are kept next to it with their own extension.
        const auto media = scene.app.projectsRoot() / built.project.id / "media";
        const auto file = media / (song + ".mp4");
        QVERIFY(levelsShown(scene).isEmpty()); // the stripes, the file not there yet
        std::filesystem::create_directories(media);
        // A second of silence, then a second of a tone at half scale.
        QVERIFY(runFfmpeg("-f lavfi -i \"aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*441*t)\\,0):d=2\" " +
                          file.string()));
        // A new library holds no results in memory, so replacing it makes the view ask for the
        // levels again. That is how both the first measurement and the reading of kept peaks are
        // set off.
        const auto measure = [&] {
            scene.timeline->setWaveforms(
                std::make_unique<WaveformLibrary>(scene.app.state->mediaSources()));
        };
        measure();
        QTRY_VERIFY(!levelsShown(scene).isEmpty());
        const auto levels = levelsShown(scene);
        // 3 px columns at 64 px/s: the first second is about 21 columns.
        QCOMPARE(levels.size(), qsizetype(43));
        QVERIFY(levels[5] < 0.02);
        QVERIFY(std::abs(levels[30] - 0.5) < 0.05);
        QVERIFY(std::filesystem::exists(media / (song + ".peaks")));

        // The kept peaks are all a new library needs: the sound itself is
        // no longer readable.
        std::ofstream(file, std::ios::trunc) << "no sound here";
        // The levels vanish at first because the new library reads in the background. Getting the
        // same list back then shows that it came from the peaks file, as the sound was overwritten
        // with text.
        measure();
        QVERIFY(levelsShown(scene).isEmpty());
        QTRY_VERIFY(levelsShown(scene) == levels);
    }

    void theOverlayLaneGoesWithItsLastItem() {
        ProjectBuilder built;
        const auto video = built.asset("video", 10 * sec);
        built.main(video, 10 * sec);
        const auto overlay = built.overlay(video, 0, sec);
        TimelineScene scene(built.project);
        QTRY_VERIFY(scene.app.one("Video, 1.0s"));
        QCOMPARE(scene.timeline->lanes()->count(), 4);
        // The edit goes through the store, so the view learns of it as it would of a user's
        // deletion. Main, text and audio are the three lanes left.
        scene.store().edit([&](Project& p) { deleteItem(p, overlay); });
        QTRY_VERIFY(!scene.app.one("Video, 1.0s"));
        QCOMPARE(scene.timeline->lanes()->count(), 3);
    }
};

// Provides main(), with the application object that the windows need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TimelineViewTest)
#include "test_timeline_view.moc"
