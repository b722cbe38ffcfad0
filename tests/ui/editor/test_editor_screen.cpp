// The editor screen in the real scene, driven as a user does: real clicks,
// keys and drops on the window, controls found by their accessible names,
// real media files through the file dialog, sound on the dummy device.

#include "app_harness.h"
#include "file_dialog_answers.h"
#include "finders.h"
#include "item_time.h"
#include "preview_view.h"
#include "shown_dialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be named in the program, or the linker may leave it out
// and the scene cannot load its module.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;
using ruvo::exporting::fixtures::shownDialog;

namespace {

// The folder of media files comes from a macro set by the build, so the tests do not depend on the
// directory they are started from.
QString fixture(const char* name) {
    return QString::fromStdString((fs::path(RUVO_MEDIA_FIXTURES) / name).string());
}

// A project must be open, since both dereferences are unchecked. Ask again after an edit instead
// of keeping the reference: the helpers below do so at each call, which lets the QTRY macros see
// the document change.
const ruvo::Project& document(AppHarness& app) {
    return **app.state->editorStore().project();
}

// Only the first lane of the kind is counted, and a lane that does not exist gives 0 just as an
// empty one does. That lets a test wait for an overlay before there is an overlay lane.
std::size_t itemsOn(AppHarness& app, const std::string& kind) {
    for (const auto& track : document(app).tracks)
        if (track->kind == kind) return track->items.size();
    return 0;
}

// The background filmstrip of the first asset has landed in the document.
bool hasStrip(AppHarness& app) {
    const auto& media = *document(app).media;
    // The emptiness test must come first, because front() on an empty list is undefined. The asset
    // is the second half of the pair, after its id.
    return !media.empty() && media.front().second->strip.has_value();
}

ruvo::Micros startOnMain(AppHarness& app, std::size_t index) {
    // The main lane must exist and the index must be in range; neither is checked here. The
    // callers wait for the item count first.
    const auto main = ruvo::findMainTrack(document(app));
    return ruvo::itemStart(*document(app).tracks[*main]->items[index]);
}

} // namespace

// Each test slot builds its own AppHarness, so no project, selection or toast passes from one to
// another. What a command does within the call is compared at once; what depends on the event
// loop, such as decoding, bindings and dialogs, is awaited with a QTRY macro. Turning the second
// kind into a plain QCOMPARE would make the test depend on timing.
class EditorScreenTest : public QObject {
    Q_OBJECT

  private:
    // A new project with the files imported through "Agrega tu primer clip".
    static bool importFirst(AppHarness& app, const QStringList& files) {
        // The steps return false instead of using QVERIFY, which on failure only returns from the
        // function it stands in and does not fit one with a result. The caller wraps the whole in
        // its own QVERIFY, so the test ends there.
        if (!app.openNewProject()) return false;
        if (!QTest::qWaitFor([&] { return app.one("Agrega tu primer clip"); })) return false;
        app.click(app.one("Agrega tu primer clip"));
        if (!answerOpenDialog(files)) return false;
        // A duration above zero says that at least one clip is in, not that all files are. A test
        // that imports two good files waits for the count of 2 itself.
        return QTest::qWaitFor([&] { return app.state->editor()->transport().duration() > 0; },
                               10000);
    }

    static QQuickItem* viewer(AppHarness& app) { return app.one("Vista previa"); }

    // The frame shown has picture in it: its centre is not the black of an
    // empty canvas.
    static bool showsPicture(AppHarness& app) {
        auto* view = qobject_cast<ruvo::PreviewView*>(viewer(app));
        // The view may be missing or may have no frame yet; both count as no picture, so the
        // function can be polled from the start. A frame whose centre pixel is truly black would
        // not count either, so the media used must be bright there.
        if (!view || view->frame().isNull()) return false;
        const QImage& frame = view->frame();
        return QColor(frame.pixel(frame.width() / 2, frame.height() / 2)) != QColor(Qt::black);
    }

    // A drag source's event offering `offered`, with `proposed` as its own
    // choice (as a file manager proposes a move within one disk).
    template <class Event> struct Offered : Event {
        // QDropEvent's constructor works out the default action from the offered actions and the
        // keys. Overwriting both members afterwards puts the source's proposal in its place, as a
        // platform would deliver it. They are reached through this-> because Event is a template
        // parameter and its members are not looked up otherwise.
        Offered(QPoint at, const QMimeData* data, Qt::DropActions offered,
                Qt::KeyboardModifiers keys, Qt::DropAction proposed)
            : Event(at, offered, data, Qt::LeftButton, keys) {
            this->m_defaultAction = this->m_dropAction = proposed;
        }
    };
    // Enter, move and drop at the target's centre, and what each event
    // answered the source: its action if accepted, else none.
    static QList<Qt::DropAction> offerDrop(AppHarness& app, QQuickItem* target, QMimeData* data,
                                           Qt::DropActions offered, Qt::KeyboardModifiers keys,
                                           Qt::DropAction proposed) {
        // Drag events carry window positions, so the item's centre is mapped to the scene, whose
        // coordinates are the window's.
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        Offered<QDragEnterEvent> enter(at, data, offered, keys, proposed);
        // sendEvent delivers before it returns, so each event can be read for its answer straight
        // afterwards, and data on the caller's stack is enough. The order is that of a real drag:
        // enter, move, drop.
        QCoreApplication::sendEvent(app.window, &enter);
        Offered<QDragMoveEvent> move(at, data, offered, keys, proposed);
        QCoreApplication::sendEvent(app.window, &move);
        // The drop is sent even if the enter was refused, so that the list has three answers and a
        // refusal is tested at each stage.
        Offered<QDropEvent> drop(at, data, offered, keys, proposed);
        QCoreApplication::sendEvent(app.window, &drop);
        const auto answer = [](const QDropEvent& event) {
            return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
        };
        return {answer(enter), answer(move), answer(drop)};
    }

    static void sendDrop(AppHarness& app, QQuickItem* target, QMimeData* data) {
        // The plain case for tests that look only at the document: a source that offers a copy and
        // proposes it, with the answers dropped.
        offerDrop(app, target, data, Qt::CopyAction, Qt::NoModifier, Qt::CopyAction);
    }

    static QString toastText(AppHarness& app) { return app.state->toast()->text(); }

  private slots:
    void anEmptyProjectOffersOnlyItsFirstClip() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QTRY_VERIFY(app.one("Agrega tu primer clip"));
        // The controls are there but disabled: export, resolution and play have nothing to work on
        // until a clip comes in.
        QVERIFY(!app.byObjectName("openExport")->isEnabled());
        QVERIFY(!app.one("1080P")->isEnabled());
        QVERIFY(!app.one("Reproducir")->isEnabled());
        QVERIFY(app.one("Medios del proyecto"));
        QVERIFY(app.one("Herramientas"));
        QVERIFY(app.one("Vista previa"));
        QCOMPARE(app.byObjectName("infoHeading")->property("text").toString(),
                 QStringLiteral("Proyecto"));
    }

    void anEmptyFileWarnsAndTheGoodOneIsAddedAndDrawn() {
        AppHarness app;
        // The bad file comes first on purpose: it must not stop the one after it. One item lands
        // on the main lane while the error toast names the file that failed.
        QVERIFY(importFirst(app, {fixture("empty.mp4"), fixture("clip_h264.mp4")}));
        QCOMPARE(itemsOn(app, "main"), std::size_t(1));
        QCOMPARE(app.state->toast()->kind(), ruvo::Toast::Kind::Error);
        QVERIFY(toastText(app).contains(QStringLiteral("empty.mp4")));
        QVERIFY(!app.state->editorStore().selectedId()); // an import for all kinds
        QTRY_VERIFY(!app.one("Agrega tu primer clip"));
        QVERIFY(app.one("Reproducir")->isEnabled());
        // The first frame is decoded in the background, so the picture comes some time after the
        // clip is in the document.
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(app), 10000);
        // The media bin shows the video's tile.
        QTRY_VERIFY(app.one("Agregar en el cabezal"));
    }

    void manyChangesInOneFrameCostOneStill() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        auto* editor = app.state->editor();
        // The filmstrip changes the document too, which is worth a still of
        // its own; it must be in before the changes are counted.
        QTRY_VERIFY_WITH_TIMEOUT(hasStrip(app), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(editor->player().stillsDrawn() > 0, 10000);
        // The pause lets any still that is under way be finished before the baseline is read;
        // otherwise it would be counted as one caused by the seeks.
        QTest::qWait(300);
        const int drawn = editor->player().stillsDrawn();
        // The loop never returns to the event loop, so the ten positions, from 100,000 to
        // 1,000,000 us, are all set before a still can be drawn. Only the last is worth drawing,
        // which the check of lastStillTime at 1,000,000 confirms.
        for (int i = 1; i <= 10; ++i)
            editor->transport().seek(i * 100000.0);
        QTRY_COMPARE_WITH_TIMEOUT(editor->player().stillsDrawn(), drawn + 1, 5000);
        // The QTRY above passes the moment the count reaches one more. This wait gives a surplus
        // still the time to show itself before the count is compared again.
        QTest::qWait(300);
        QCOMPARE(editor->player().stillsDrawn(), drawn + 1);
        QCOMPARE(editor->player().lastStillTime(), 1000000.0);
        // Past the end the still shows the last frame, 1 us before it.
        editor->transport().seek(editor->transport().duration());
        QTRY_COMPARE(editor->player().lastStillTime(), editor->transport().duration() - 1);
    }

    void theDialogOpensInVideosAndThenInTheLastFolder() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QVERIFY(app.state->editor()->imports().pickFolder() != QDir::currentPath() ||
                videos == QDir::currentPath());
        // The import has left its files' folder behind as the one for the next dialog.
        QCOMPARE(app.state->editor()->imports().pickFolder(),
                 QFileInfo(fixture("clip_h264.mp4")).path());
        app.click(app.one("Importar"));
        QTRY_VERIFY(shownDialog());
        // Both sides are made canonical, so a symbolic link in either path does not make the same
        // folder look different.
        QCOMPARE(QDir(shownDialog()->directory()).canonicalPath(),
                 QDir(QFileInfo(fixture("clip_h264.mp4")).path()).canonicalPath());
        QVERIFY(shownDialog()->nameFilters().first().startsWith(
            QStringLiteral("Videos, fotos y audio (")));
        // The dialog is closed without an answer, so it does not stay open over the end of the
        // test and nothing more is imported.
        shownDialog()->reject();
    }

    void anOverlayImportSelectsItsItem() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        QTRY_VERIFY(app.one("Superponer"));
        app.click(app.one("Superponer"));
        QVERIFY(answerOpenDialog({fixture("photo.jpg")}));
        QTRY_COMPARE(itemsOn(app, "overlay"), std::size_t(1));
        const auto selected = app.state->editorStore().selectedId();
        // The selection must be checked before it is dereferenced. An overlay import selects what
        // it brings, where an import for all kinds leaves nothing selected.
        QVERIFY(selected);
        const auto at = ruvo::findItem(document(app), *selected);
        QCOMPARE(document(app).tracks[at->track]->kind, std::string("overlay"));
    }

    void filesDroppedOnTheWindowOrTheBinAreImported() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QTRY_VERIFY(app.one("Vista previa"));
        QMimeData text;
        text.setText(QStringLiteral("hola"));
        sendDrop(app, viewer(app), &text);
        // There is no event that says nothing was imported, so a fixed pause gives a wrong import
        // time to appear before the lane is found empty.
        QTest::qWait(200);
        QCOMPARE(itemsOn(app, "main"), std::size_t(0));

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(fixture("clip_h264.mp4"))});
        sendDrop(app, viewer(app), &files);
        QTRY_COMPARE_WITH_TIMEOUT(itemsOn(app, "main"), std::size_t(1), 10000);
        QMimeData more;
        more.setUrls({QUrl::fromLocalFile(fixture("photo.jpg"))});
        // A file dropped on the media bin goes onto the main lane as well, so the count rises to 2
        // and not just the bin's list.
        sendDrop(app, app.one("Medios del proyecto"), &more);
        QTRY_COMPARE_WITH_TIMEOUT(itemsOn(app, "main"), std::size_t(2), 10000);
    }

    // A drop answered as a move tells a file manager that honours it to
    // delete the user's original; whatever the source or the keys propose,
    // every answer is a copy.
    void aDropIsAlwaysTakenAsACopy_data() {
        // QFETCH finds these columns by name and type in the test below, so a renamed or retyped
        // column has to change in both places.
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<Qt::DropAction>("proposed");
        QTest::addColumn<Qt::DropAction>("answer");
        const Qt::DropActions every = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("the source proposes a move")
            << every << Qt::KeyboardModifiers() << Qt::MoveAction << Qt::CopyAction;
        QTest::newRow("Shift asks for a move") << every << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                               << Qt::MoveAction << Qt::CopyAction;
        QTest::newRow("Alt asks for a link")
            << every << Qt::KeyboardModifiers(Qt::AltModifier) << Qt::LinkAction << Qt::CopyAction;
        QTest::newRow("the source proposes a copy")
            << every << Qt::KeyboardModifiers() << Qt::CopyAction << Qt::CopyAction;
        // Such a source does not offer a copy, so no acceptable action is left. Refusing loses the
        // import but keeps the user's file where it is.
        QTest::newRow("a source that can only move is refused")
            << Qt::DropActions(Qt::MoveAction) << Qt::KeyboardModifiers() << Qt::MoveAction
            << Qt::IgnoreAction;
    }
    void aDropIsAlwaysTakenAsACopy() {
        QFETCH(Qt::DropActions, offered);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(Qt::DropAction, proposed);
        QFETCH(Qt::DropAction, answer);
        // The drop uses a copy in a temporary folder, so a move carried out by mistake would cost
        // that copy and not the shared fixture. The folder is declared before the app and is
        // therefore removed after it, once the app is done with the file.
        QTemporaryDir downloads;
        const QString original = downloads.filePath(QStringLiteral("paseo.mp4"));
        QVERIFY(QFile::copy(fixture("clip_h264.mp4"), original));
        AppHarness app;
        QVERIFY(app.openNewProject());
        QTRY_VERIFY(viewer(app));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(original)});
        // All three answers are compared, since a source may act on what it was told at enter or
        // move as well as at the drop.
        QCOMPARE(offerDrop(app, viewer(app), &files, offered, keys, proposed),
                 QList<Qt::DropAction>(3, answer));
        const std::size_t imported = answer == Qt::CopyAction ? 1 : 0;
        QTRY_COMPARE_WITH_TIMEOUT(itemsOn(app, "main"), imported, 10000);
        // Besides the answers, the file itself is checked: it is still in its place and still as
        // long as the fixture it was copied from.
        QVERIFY(QFileInfo(original).isFile());
        QCOMPARE(QFileInfo(original).size(), QFileInfo(fixture("clip_h264.mp4")).size());
    }

    void playFromTheEndRestartsAndSpaceStops() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        auto* editor = app.state->editor();
        editor->transport().seek(editor->transport().duration());
        QTRY_COMPARE(editor->transport().playhead(), editor->transport().duration());
        app.click(app.one("Reproducir"));
        QTRY_VERIFY(editor->transport().playing());
        QTRY_VERIFY(app.one("Pausa"));
        // Undo is disabled during playback, although the import has left a step that could be
        // undone.
        QVERIFY(!app.one("Deshacer")->isEnabled());
        // The clip is about 6 s long, so a playhead between 0.3 s and 3 s can only have started
        // again from the beginning. The lower limit shows that it is moving as well.
        QTRY_VERIFY_WITH_TIMEOUT(
            editor->transport().playhead() > 0.3e6 && editor->transport().playhead() < 3e6, 5000);
        app.press(Qt::Key_Space);
        QTRY_VERIFY(!editor->transport().playing());
        const double stoppedAt = editor->transport().playhead();
        // After the stop the position is read twice, 300 ms apart; any playback still running
        // would have moved it.
        QTest::qWait(300);
        QCOMPARE(editor->transport().playhead(), stoppedAt);
        QVERIFY(app.one("Reproducir"));
    }

    void splitOnABoundaryOrTooNearAnEdgeChangesNothing() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4"), fixture("photo.jpg")}));
        QTRY_COMPARE(itemsOn(app, "main"), std::size_t(2));
        auto& store = app.state->editorStore();
        // The history's length is kept to show that a refused split leaves no step behind, which
        // would give the user an undo that does nothing.
        const auto steps = store.past().size();
        app.state->editor()->transport().seek(startOnMain(app, 1));
        app.press(Qt::Key_S);
        QCOMPARE(toastText(app), QStringLiteral("Mueve el cabezal sobre un clip para dividirlo."));
        // 50,000 us is 50 ms into the photo: inside a clip, but too close to its start to cut, so
        // the message differs from the one on the boundary itself.
        app.state->editor()->transport().seek(startOnMain(app, 1) + 50000);
        app.press(Qt::Key_S);
        QCOMPARE(toastText(app), QStringLiteral("Muy cerca del borde para dividir."));
        QCOMPARE(store.past().size(), steps);
        QCOMPARE(itemsOn(app, "main"), std::size_t(2));
        // At 2 s the playhead is well inside the first clip, so the same key now cuts it and the
        // lane goes from two items to three.
        app.state->editor()->transport().seek(2e6);
        app.press(Qt::Key_S);
        QCOMPARE(itemsOn(app, "main"), std::size_t(3));
    }

    void deleteOffersUndo() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        // The tool selects the clip under the playhead, and the delete key needs that selection.
        app.click(app.one("Editar"));
        QTRY_VERIFY(app.state->editorStore().selectedId());
        QCOMPARE(app.byObjectName("infoHeading")->property("text").toString(),
                 QStringLiteral("Video"));
        app.press(Qt::Key_Delete);
        QCOMPARE(itemsOn(app, "main"), std::size_t(0));
        QCOMPARE(toastText(app), QStringLiteral("Clip borrado"));
        // The top controls have an undo button with the same accessible name, so the object name
        // is given too, to click the toast's own.
        QTRY_VERIFY(app.one("Deshacer", "toastAction"));
        app.click(app.one("Deshacer", "toastAction"));
        QCOMPARE(itemsOn(app, "main"), std::size_t(1));
        QVERIFY(!app.state->toast()->visible());
    }

    void escapeClosesSelectionPanelsAndKeepsTheOthersWithoutSelection() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        auto* editor = app.state->editor();
        // The filter panel belongs to a selected clip, so escape closes it and clears the
        // selection in one press.
        editor->editing().selectUnderPlayhead(QStringLiteral("filter"));
        QCOMPARE(editor->editing().openPanel(), QStringLiteral("filter"));
        app.press(Qt::Key_Escape);
        QCOMPARE(editor->editing().openPanel(), QString());
        QVERIFY(!editor->editing().hasSelection());
        QTRY_COMPARE(app.byObjectName("infoHeading")->property("text").toString(),
                     QStringLiteral("Proyecto"));

        editor->editing().selectUnderPlayhead(QStringLiteral("sticker"));
        app.click(app.one("Quitar selección"));
        QVERIFY(!editor->editing().hasSelection());
        // Clearing the selection treats the panels differently: speed edits the chosen clip and
        // closes with it, while sticker adds something new and stays open.
        editor->editing().selectUnderPlayhead(QStringLiteral("speed"));
        editor->editing().select({});
        QCOMPARE(editor->editing().openPanel(), QString());
        editor->editing().setOpenPanel(QStringLiteral("sticker"));
        editor->editing().select({});
        QCOMPARE(editor->editing().openPanel(), QStringLiteral("sticker"));
    }

    void theArrowsStopAtZeroAndAtTheEnd() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        auto* editor = app.state->editor();
        app.press(Qt::Key_Left);
        QCOMPARE(editor->transport().playhead(), 0.0);
        app.press(Qt::Key_Right);
        // A step is a thirtieth of a second cut to whole microseconds: 1,000,000 / 30 gives
        // 33,333. Shift adds a full second to where the playhead already is, hence 1,033,333.
        QCOMPARE(editor->transport().playhead(), 33333.0);
        QTest::keyClick(app.window, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor->transport().playhead(), 1033333.0);
        // Only 10,000 us are left before the end and a step is 33,333, so the playhead is held at
        // the duration instead of passing it.
        editor->transport().seek(editor->transport().duration() - 10000);
        app.press(Qt::Key_Right);
        QCOMPARE(editor->transport().playhead(), editor->transport().duration());
        QCOMPARE(app.byObjectName("playheadText")->property("text").toString(),
                 QStringLiteral("00:06 "));
    }

    void theFilmstripArrivesAndSurvivesUndoAndRedo() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        QTRY_VERIFY_WITH_TIMEOUT(hasStrip(app), 10000);
        QVERIFY(app.state->editorStore().dirty());
        // One undo takes away the whole import, so the strip that arrived later is not a step of
        // its own. After redo it must still be there: the step that comes back was recorded before
        // the strip existed, and a redo that restored it as it was would lose the strip.
        app.click(app.one("Deshacer"));
        QTRY_VERIFY(app.one("Agrega tu primer clip"));
        app.click(app.one("Rehacer"));
        QTRY_COMPARE(itemsOn(app, "main"), std::size_t(1));
        QVERIFY(hasStrip(app));
    }

    void bothArrangementsSwitchLive() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        auto* editor = app.state->editor();
        QVERIFY(editor->arrangement().wide());
        QVERIFY(app.one("Medios del proyecto"));
        // 420 by 800 is narrow but not short: the media bin goes while the tools stay. The next
        // size, 700 by 540, is short as well, and there the viewer must still keep 70 of height.
        app.window->resize(420, 800);
        QTRY_VERIFY(!editor->arrangement().wide());
        QTRY_VERIFY(!app.one("Medios del proyecto"));
        QVERIFY(!editor->arrangement().isShort());
        QVERIFY(app.one("Herramientas"));
        app.window->resize(700, 540);
        QTRY_VERIFY(editor->arrangement().isShort());
        QTRY_VERIFY(viewer(app)->height() >= 70);
        app.window->resize(1280, 820);
        QTRY_VERIFY(editor->arrangement().wide());
        QTRY_VERIFY(app.one("Medios del proyecto"));
        // The picture has to come back after the viewer has been through all the arrangements, not
        // just the controls around it.
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(app), 10000);
    }

    void fullscreenShowsOnlyTheViewerAndEscapeLeaves() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        app.click(app.one("Pantalla completa"));
        // Both the offscreen platform and X without a window manager grant
        // it at once (the latter without resizing the window); nothing is
        // said past the wait for the window's answer.
        QCOMPARE(app.window->visibility(), QWindow::FullScreen);
        // The pause outlasts the wait for the window's answer, so a toast wrongly shown at its end
        // would be seen by the check below.
        QTest::qWait(700);
        QVERIFY(app.state->editor()->arrangement().fullscreen());
        QCOMPARE(toastText(app), QString());
        QTRY_VERIFY(!app.one("Herramientas"));
        QVERIFY(app.one("Vista previa"));
        app.press(Qt::Key_Escape);
        QTRY_VERIFY(!app.state->editor()->arrangement().fullscreen());
        QTRY_VERIFY(app.one("Herramientas"));
        QCOMPARE(app.window->visibility(), QWindow::Windowed);

        // A window manager that refuses takes the state back while the
        // request waits: the whole editor shows again and the user is told.
        app.click(app.one("Pantalla completa"));
        // This comes straight after the click, with no wait between, so the loss of fullscreen
        // falls within the wait and is taken as a refusal. The same call after the wait would
        // count as leaving and show no toast.
        app.window->showNormal();
        QTRY_VERIFY(!app.state->editor()->arrangement().fullscreen());
        QCOMPARE(toastText(app), QStringLiteral("Pantalla completa no disponible aquí."));
        QTRY_VERIFY(app.one("Herramientas"));
    }

    void stickersAndTextsLandOnTheTextLane() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        // The object name picks the tool itself, as other controls may carry the same accessible
        // name.
        app.click(app.one("Stickers", "tool.sticker"));
        QTRY_VERIFY(app.one("Sticker 😀"));
        app.click(app.one("Sticker 😀"));
        // A sticker is kept on the text lane, so code that goes through that lane must expect
        // both. It is selected on arrival, which is what lets the transform panel open.
        QCOMPARE(itemsOn(app, "text"), std::size_t(1));
        QCOMPARE(app.state->editor()->editing().openPanel(), QStringLiteral("transform"));
        QCOMPARE(toastText(app), QStringLiteral("Arrástralo y pellízcalo en la vista previa."));
    }

    // The store keeps the id of the sticker undo took away: it reads as no
    // selection, so the tool bar has neither its way back nor its tint.
    void undoingTheEditThatSelectedAnItemLeavesNothingSelected() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        app.click(app.one("Stickers", "tool.sticker"));
        QTRY_VERIFY(app.one("Sticker 😀"));
        app.click(app.one("Sticker 😀"));
        QTRY_VERIFY(app.one("Quitar selección"));
        app.click(app.one("Deshacer"));
        QCOMPARE(itemsOn(app, "text"), std::size_t(0));
        // The stored id outlives its item, so selectedId alone does not prove that there is
        // something to edit. hasSelection also asks whether the item is in the document.
        QVERIFY(app.state->editorStore().selectedId());
        QVERIFY(!app.state->editor()->editing().hasSelection());
        QTRY_VERIFY(!app.one("Quitar selección"));
    }

    void leavingStopsAndReleasesTheMedia() {
        AppHarness app;
        QVERIFY(importFirst(app, {fixture("clip_h264.mp4")}));
        // Leaving during playback is the harder case: the player is in use when it has to be
        // stopped and let go.
        app.click(app.one("Reproducir"));
        QTRY_VERIFY(app.state->editor()->transport().playing());
        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.byObjectName("homeScreen"));
        QVERIFY(!app.state->editor()->hasPlayer());
        QVERIFY(!app.state->editorStore().playing());
        QCOMPARE(app.projectFolders(), std::size_t(1)); // saved, with its media
    }
};

// The macro supplies main(), with the application object the window and the file dialog need, and
// runs the private slots as tests. The moc output is included after it because the Q_OBJECT class
// is declared in a source file, not in a header.
QTEST_MAIN(EditorScreenTest)
#include "test_editor_screen.moc"
