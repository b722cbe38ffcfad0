// The editor screen's decisions without a scene: its texts, keyboard map,
// file filters and tools, and the controller's commands and signals over a
// real store.

#include "edit_ops.h"
#include "editor_session.h"
#include "editor_texts.h"
#include "factories.h"
#include "file_filters.h"
#include "item_time.h"
#include "key_map.h"
#include "spanish_translations.h"
#include "storage_fixture.h"

#include <QSignalSpy>

#include <array>
#include <vector>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Times here are counted in microseconds, so 4 * sec is 4,000,000 of them and a bare literal such
// as 59999999 falls one short of a minute.
constexpr Micros sec = kSecond;

// The fraction is cut, not rounded: 65.9 s is read as 65 s, shown as 01:05, and one microsecond
// short of a minute still gives 00:59. Hours are not split off, so 3600 s is 60:00, and a negative
// time is held at zero.
TEST(EditorTexts, ClockTimesAreTruncatedMinutesAndSeconds) {
    const std::pair<Micros, const char*> cases[] = {
        {0, "00:00"},       {65.9 * sec, "01:05"}, {3600 * sec, "60:00"},
        {-1 * sec, "00:00"}, {59999999, "00:59"},
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(clockText(t), QString::fromUtf8(text)) << t;
}

// The translations live in the application object and in the default QLocale, so they have to be
// installed before the lookups. The ASSERT stops the test there, since without them translate()
// hands back the English source text and the comparisons would only repeat the same failure. An
// application object must already exist, because instance() is dereferenced.
TEST(Translations, QtsOwnDialogsSpeakSpanish) {
    ASSERT_TRUE(installSpanishTranslations(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Ver en:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
}

TEST(EditorKeys, TheMapTriesItsRowsInOrder) {
    // A default-constructed KeyboardModifiers holds no flags, which is what a plain key press
    // carries.
    const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, meta = Qt::MetaModifier,
                                      shift = Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool playing;
        KeyCommand command;
    };
    // The rows fix which modifiers count. S splits even with Ctrl and Shift held, while Z and D do
    // nothing without Ctrl or Meta, and Shift turns undo into redo. Playing matters for the
    // arrows: Right steps when paused and gives None while playing, whereas Space, Backspace and
    // Ctrl+Z still answer during playback.
    const Case cases[] = {
        {Qt::Key_Space, none, true, KeyCommand::TogglePlay},
        {Qt::Key_S, ctrl | shift, false, KeyCommand::Split},
        {Qt::Key_Backspace, none, true, KeyCommand::Delete},
        {Qt::Key_Delete, none, false, KeyCommand::Delete},
        {Qt::Key_Escape, none, false, KeyCommand::Escape},
        {Qt::Key_Z, ctrl, true, KeyCommand::Undo},
        {Qt::Key_Z, meta | shift, false, KeyCommand::Redo},
        {Qt::Key_Z, none, false, KeyCommand::None},
        {Qt::Key_Y, ctrl, false, KeyCommand::Redo},
        {Qt::Key_D, meta, false, KeyCommand::Duplicate},
        {Qt::Key_D, none, false, KeyCommand::None},
        {Qt::Key_Left, none, false, KeyCommand::StepBack},
        {Qt::Key_Left, shift, false, KeyCommand::SecondBack},
        {Qt::Key_Right, none, false, KeyCommand::StepForward},
        {Qt::Key_Right, shift, false, KeyCommand::SecondForward},
        {Qt::Key_Right, none, true, KeyCommand::None},
        {Qt::Key_A, none, false, KeyCommand::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCommand(c.key, c.modifiers, c.playing), c.command) << c.key;
}

TEST(EditorFileFilters, EachRequestNamesItsKindsAndTheirPatterns) {
    // The accept string becomes one filter that joins its kinds, followed by one for all files, so
    // three kinds still make a list of two.
    const auto all = fileDialogFilters("video/*,image/*,audio/*");
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].startsWith("Videos, fotos y audio (")) << all[0].toStdString();
    // Patterns are wanted in lower and upper case, since a file dialog may match names by exact
    // case. Looking for a space or an opening bracket in front checks that each pattern stands as
    // a separate entry in the list.
    for (const char* pattern : {"*.mp4", "*.MP4", "*.mov", "*.MOV", "*.jpg", "*.JPG", "*.mp3"})
        EXPECT_TRUE(all[0].contains(QString(" ") + pattern) || all[0].contains(QString("(") + pattern))
            << pattern;
    EXPECT_EQ(all[1], "Todos los archivos (*)");
    const auto overlay = fileDialogFilters("video/*,image/*");
    EXPECT_TRUE(overlay[0].startsWith("Videos y fotos ("));
    EXPECT_FALSE(overlay[0].contains("*.mp3"));
    EXPECT_TRUE(fileDialogFilters("audio/*")[0].startsWith("Audio ("));
    EXPECT_FALSE(fileDialogFilters("audio/*")[0].contains("*.jpg"));
    EXPECT_TRUE(fileDialogFilters("video/*")[0].startsWith("Videos ("));
    // The type is taken from the extension whatever its case, and a name without one gives an
    // empty string, not a guess.
    EXPECT_EQ(declaredMediaType("/x/clip.MP4"), "video/mp4");
    EXPECT_EQ(declaredMediaType("/x/sin_tipo"), "");
}

// A project with a video and a photo on the main lane and a text.
struct Sample {
    // Members are initialised in the order they are declared, and each initialiser below changes
    // or reads the project, so it must stay first and the assets must stay ahead of the clips made
    // from them. The result is the video at 0 to 4 s, the photo at 4 to 6 s and the text at 0, a
    // project of 6 s.
    Project project = createProject("Prueba");
    std::string video = addAsset("video", true);
    std::string photo = addAsset("image", false);
    std::string clip = addClip(video, 4 * sec);
    std::string still = addClip(photo, 2 * sec);
    std::string text = *addTextItem(project, "Hola", 0);

    std::string addAsset(std::string kind, bool hasAudio) {
        MediaAsset asset;
        asset.id = newId();
        asset.kind = std::move(kind);
        asset.hasAudio = hasAudio;
        asset.durationUs = 4 * sec;
        // The id is stored twice, as the key of the pair and inside the asset, and the two must
        // agree.
        project.media.write().emplace_back(asset.id, asset);
        return asset.id;
    }
    std::string addClip(const std::string& mediaId, Micros duration) {
        MediaItem item = createMediaItem(*findMedia(project, mediaId));
        // The length is set by hand over whatever createMediaItem chose, so the sums in the tests
        // depend on the 4 s and 2 s passed in and not on the asset's own duration.
        item.duration = duration;
        // The insertion time lies far past the end of the lane, so the item is appended: the first
        // clip lands at 0 and the second at 4 s, right behind it, without a gap.
        insertOnMainTrack(project, {item}, 100 * sec);
        return item.id;
    }
};

// GoogleTest builds a new fixture object for each test, so a test may change the inherited project
// and its ids freely without another one seeing it.
struct EditorProject : testing::Test, Sample {};

TEST_F(EditorProject, TheInformationViewDescribesTheSelectionOrTheProject) {
    // With no selection the view describes the project: the third row is its length, 4 s of video
    // plus 2 s of photo, and the note invites the user to choose a clip.
    const auto none = infoView(project, std::nullopt);
    EXPECT_EQ(none.heading, "Proyecto");
    ASSERT_EQ(none.rows.size(), 3);
    EXPECT_EQ(none.rows[1].toMap().value("value").toString(), "1080×1920");
    EXPECT_EQ(none.rows[2].toMap().value("value").toString(), "00:06");
    EXPECT_EQ(none.note, "Selecciona un clip en el timeline para ver sus ajustes.");
    // The right side of the assignment is evaluated first, so the lambda copies the item before
    // write() opens the track and the item for change. The copy is altered and put back whole as
    // an Item, with its id unchanged, which is why infoView still finds it by clip.
    project.tracks[0].write().items[0].write() = [&] {
        MediaItem item = std::get<MediaItem>(*project.tracks[0]->items[0]);
        item.speed.rate = 1.5;
        item.volume = 0.456;
        return Item(item);
    }();
    const auto selected = infoView(project, clip);
    EXPECT_EQ(selected.heading, "Video");
    QStringList values;
    for (const QVariant& row : selected.rows)
        values.append(row.toMap().value("label").toString() + "=" +
                      row.toMap().value("value").toString());
    // The duration shown is the item's own 4 s; the rate of 1.5 set above does not shorten it. The
    // volume is rounded to a whole percentage, so 0.456 reads 46%.
    EXPECT_EQ(values, (QStringList{"Inicio=00:00", "Duración=4.0 s", "Velocidad=1.5x",
                                   "Volumen=46%"}));
    EXPECT_EQ(infoView(project, still).heading, "Foto");
    EXPECT_EQ(infoView(project, text).heading, "Texto");
    // A text fills two rows where the video fills four, having no speed or volume to show.
    EXPECT_EQ(infoView(project, text).rows.size(), 2);
    // This line writes the minutes without a leading zero, 0:06, unlike the 00:06 of the
    // information view.
    EXPECT_EQ(projectMetaLine(project), "9:16 · 0:06");
}

// The controller over a real store, without a screen.
struct EditorSessionTest : StorageFixture {
    // The order of these members matters: the controller is given the editor, media and toast by
    // reference, so it is declared last, built last and destroyed first. The factory hands it a
    // new ManualTimer whenever it asks for a timer, and such a timer can be fired by the test
    // itself instead of by the clock.
    EditorStore editor;
    MediaSources media{store};
    Toast toast{std::make_unique<ManualTimer>()};
    EditorSession controller{
        editor, store, media, toast, [] { return std::make_unique<ManualTimer>(); }, {}};

    // Call this before any command that needs a document. The project is moved into the snapshot
    // that the controller begins with, so a test that wants ids later has to keep them itself, as
    // those working with a Sample do.
    Snapshot opened(Project project) {
        const Snapshot snapshot(std::move(project));
        controller.begin(snapshot);
        return snapshot;
    }
};

TEST_F(EditorSessionTest, CommandsSignalTheirChangesAndToasts) {
    opened(Sample().project);
    // The spies are made after the project is opened, so the signals of begin() are not in their
    // counts. The counts then run on through the whole test, and each step relies on the state the
    // one before left.
    QSignalSpy changed(&controller.transport(), &TransportController::playheadChanged);
    QSignalSpy document(&controller.editing(), &EditingController::documentChanged);
    QSignalSpy panel(&controller.editing(), &EditingController::panelChanged);

    controller.transport().seek(3 * sec);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(document.count(), 0); // the lists stay as they are
    EXPECT_EQ(controller.transport().playheadText(), "00:03");
    EXPECT_EQ(controller.transport().durationText(), "00:06");
    EXPECT_EQ(controller.editing().selectedId(), "");

    controller.editing().split(); // nothing selected: the main clip under the playhead
    EXPECT_EQ(editor.past().size(), 1u);
    EXPECT_EQ(document.count(), 1);
    // The video ends and the photo starts at 4 s, so there is nothing to cut on either side and
    // the command answers with a toast.
    controller.transport().seek(4 * sec); // on the boundary
    controller.editing().split();
    EXPECT_EQ(toast.text(), "Mueve el cabezal sobre un clip para dividirlo.");

    // Selecting and opening the panel reach the screen as one panelChanged, and escape undoes both
    // with one more, hence the totals of 1 and then 2.
    controller.editing().selectUnderPlayhead("speed");
    EXPECT_EQ(controller.editing().openPanel(), "speed");
    EXPECT_EQ(panel.count(), 1);
    EXPECT_TRUE(controller.editing().hasSelection());
    controller.editing().escape();
    EXPECT_EQ(controller.editing().openPanel(), "");
    EXPECT_FALSE(controller.editing().hasSelection());
    EXPECT_EQ(panel.count(), 2);

    // These commands work on the selection, so it is taken anew from the playhead before each of
    // them.
    controller.editing().selectUnderPlayhead();
    controller.editing().freeze();
    EXPECT_EQ(toast.text(), "Cuadro congelado por 3 s");
    controller.editing().selectUnderPlayhead();
    controller.editing().extractAudio();
    EXPECT_EQ(toast.text(), "Audio extraído a su propia pista");

    controller.editing().deleteSelected();
    EXPECT_EQ(toast.text(), "Clip borrado");
    EXPECT_EQ(toast.actionLabel(), "Deshacer");
    // The history is measured after the deletion, so the toast's action has to take exactly one
    // step off it, whatever the earlier commands added.
    const auto beforeUndo = editor.past().size();
    toast.runAction();
    EXPECT_EQ(editor.past().size(), beforeUndo - 1);

    controller.editing().addSticker("🔥");
    EXPECT_EQ(controller.editing().openPanel(), "transform");
    EXPECT_EQ(toast.text(), "Arrástralo y pellízcalo en la vista previa.");
    controller.editing().select({}); // the transform panel needs a selection
    EXPECT_EQ(controller.editing().openPanel(), "");
    // Nothing is selected by now, yet the audio panel opens: unlike the transform panel it can
    // stand without a selection. A second call with the same name closes it.
    controller.editing().togglePanel("audio");
    EXPECT_EQ(controller.editing().openPanel(), "audio");
    controller.editing().togglePanel("audio");
    EXPECT_EQ(controller.editing().openPanel(), "");
}

TEST_F(EditorSessionTest, MuteTogglesBetweenSilenceAndFullVolume) {
    // The sample is kept in a variable because its clip id is needed after the project has been
    // handed over; the controller gets a copy with the same ids.
    const Sample fixture;
    opened(fixture.project);
    controller.editing().select(QString::fromStdString(fixture.clip));
    // The lambda looks the item up in the store's current project at each call, so it sees the
    // document as the last command left it and holds nothing from before.
    const auto volume = [&] {
        return std::get<MediaItem>(*findItem(**editor.project(), fixture.clip)->item).volume;
    };
    // Muting is written into the item as a volume of 0, and the second call brings it to 1.
    controller.editing().toggleMute();
    EXPECT_EQ(volume(), 0);
    controller.editing().toggleMute();
    EXPECT_EQ(volume(), 1);
}

TEST_F(EditorSessionTest, TheTextSheetAddsAtThePlayheadOrEditsTheChosenText) {
    opened(createProject("Textos"));
    QSignalSpy sheet(&controller.sheets(), &SheetsController::sheetChanged);
    controller.transport().seek(0);
    controller.sheets().openTextEntry();
    EXPECT_TRUE(controller.sheets().textEntryOpen());
    EXPECT_FALSE(controller.sheets().shortcutsEnabled());
    // While the sheet is open the shortcuts are off and keyPressed returns false, so the key is
    // left unhandled and a space can be typed into the text.
    EXPECT_FALSE(controller.editing().keyPressed(Qt::Key_Space, 0));
    controller.sheets().finishTextEntry("Hola");
    EXPECT_FALSE(controller.sheets().textEntryOpen());
    // One signal for opening and one for finishing. Finishing also selects the new text, which is
    // where the id below comes from.
    EXPECT_EQ(sheet.count(), 2);
    const auto id = controller.editing().selectedId();
    ASSERT_FALSE(id.isEmpty());
    // With an id the sheet starts from that item's text, and finishing rewrites the same item: the
    // count stays at 1 instead of growing to 2.
    controller.sheets().editText(id);
    EXPECT_EQ(controller.sheets().textEntryInitial(), "Hola");
    controller.sheets().finishTextEntry("Adiós");
    const auto& item = std::get<TextItem>(*findItem(**editor.project(), id.toStdString())->item);
    EXPECT_EQ(item.text, "Adiós");
    EXPECT_EQ(controller.editing().itemCount(), 1);
}

TEST_F(EditorSessionTest, ThePickerTakesItsTypesAndTargetFromTheRequest) {
    opened(createProject("Importar"));
    QSignalSpy picked(&controller.imports(), &ImportController::pickRequested);
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"all", "video/*,image/*,audio/*", "main"},
        {"overlay", "video/*,image/*", "overlay"},
        {"audio", "audio/*", "main"},
        {"extract", "video/*", "audio"},
    };
    // The accepted types and the target are kept from the request until the files are picked. The
    // target decides where they land: a request to extract takes videos but aims at audio. An
    // empty answer must put the target back to main, or the next import would inherit it.
    for (const auto& [request, accept, target] : cases) {
        controller.imports().pickFiles(request);
        EXPECT_EQ(controller.imports().pickAccept(), accept);
        EXPECT_EQ(controller.imports().pickTarget(), target);
        controller.imports().filesPicked({}); // nothing picked: back to main
        EXPECT_EQ(controller.imports().pickTarget(), "main");
    }
    EXPECT_EQ(picked.count(), 4); // without a viewer the picker opens at once
    EXPECT_EQ(picked.first().at(0).toStringList(), fileDialogFilters("video/*,image/*,audio/*"));
}

TEST_F(EditorSessionTest, TheArrangementFollowsTheWindowSize) {
    QSignalSpy arrangement(&controller.arrangement(), &ArrangementController::arrangementChanged);
    // Wide needs both a width of 1024 and a height of 600, limits included: 1023 by 800 and 1200
    // by 599 both fail. Being short depends on height, so 1280 by 540 is short however broad it
    // is, while 599 is not yet short.
    const std::tuple<double, double, bool, bool> cases[] = {
        {1280, 820, true, false}, {1024, 600, true, false}, {1023, 800, false, false},
        {1200, 599, false, false}, {700, 560, false, true},  {1280, 540, false, true},
    };
    for (const auto& [width, height, wide, isShort] : cases) {
        controller.arrangement().setWindowSize(width, height);
        EXPECT_EQ(controller.arrangement().wide(), wide) << width << "x" << height;
        EXPECT_EQ(controller.arrangement().isShort(), isShort) << width << "x" << height;
    }
    // Six sizes give two signals, because only a change of arrangement is announced: narrow at the
    // third size and short at the fifth. The first size gives none, so the session must start out
    // wide.
    EXPECT_EQ(arrangement.count(), 2);
}

// The rows' heights by arrangement: top bar, transport, the stage's least,
// timeline and tool bar.
TEST_F(EditorSessionTest, TheRowsTakeTheirHeightsFromTheArrangement) {
    // The wide rows add up to 594, inside the height of 600 at which that arrangement begins. The
    // next two sets are the same and add up to 566, and the short one comes to 388. Raising a row
    // means checking its sum against the height at which its arrangement starts.
    const std::tuple<double, double, std::array<int, 5>> cases[] = {
        {1280, 820, {52, 48, 188, 250, 56}}, // wide
        {1280, 580, {52, 48, 188, 210, 68}}, // too low to be wide
        {800, 900, {52, 48, 188, 210, 68}},  // narrow
        {700, 500, {44, 36, 106, 150, 52}},  // narrow and short
    };
    ArrangementController& arrangement = controller.arrangement();
    for (const auto& [width, height, rows] : cases) {
        arrangement.setWindowSize(width, height);
        const std::array<int, 5> got = {arrangement.topBarHeight(), arrangement.transportHeight(),
                                        arrangement.stageMinimumHeight(),
                                        arrangement.timelineHeight(), arrangement.toolBarHeight()};
        EXPECT_EQ(got, rows) << width << "x" << height;
    }
}

TEST_F(EditorSessionTest, UndoAndPlayRestInAnEmptyProject) {
    opened(createProject("Vacío"));
    EXPECT_TRUE(controller.transport().empty());
    EXPECT_FALSE(controller.editing().canExport());
    // With nothing to play the request is dropped, so the state and the button's label stay as
    // they were.
    controller.transport().togglePlay();
    EXPECT_FALSE(controller.transport().playing());
    EXPECT_EQ(controller.transport().playLabel(), "Reproducir");
    controller.editing().selectUnderPlayhead();
    EXPECT_EQ(toast.text(), "Agrega un clip primero.");
    // Opening a project is not a step in the history, so there is nothing to undo.
    EXPECT_FALSE(controller.editing().canUndo());
}

} // namespace

// The window's answers to a fullscreen request, as platforms give them:
// granted at once, granted and taken back by the window manager, never.
TEST_F(StorageFixture, FullscreenRefusedByTheWindowShowsTheToast) {
    // The timer's firing divides the two lists: a loss of fullscreen before it counts as a
    // refusal, one after it as the user leaving. Only a refusal shows the toast, so "taken back"
    // and "left later" end alike in the window but differ in what is said.
    struct Case {
        const char* name;
        std::vector<bool> beforeWait; // the window's reports, in order
        std::vector<bool> afterWait;
        bool full;
        bool toast;
    };
    const Case cases[] = {
        {"granted", {true}, {}, true, false},
        {"never answered", {}, {}, false, true},
        {"taken back", {true, false}, {}, false, true},
        {"left later", {true}, {false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorStore editor;
        MediaSources media{store};
        Toast toast{std::make_unique<ManualTimer>()};
        // The session owns the timers and this list only borrows them, so the pointers are good
        // while the controller lives. The list is declared before it because the factory keeps a
        // reference to the list.
        std::vector<ManualTimer*> timers;
        EditorSession controller{editor,
                                 store,
                                 media,
                                 toast,
                                 [&timers] {
                                     auto timer = std::make_unique<ManualTimer>();
                                     timers.push_back(timer.get());
                                     return timer;
                                 },
                                 {}};
        // The arrangement goes fullscreen as soon as it is asked, before any report from the
        // window. The one timer made so far is the wait for that answer, which is why front()
        // below is the right one to fire.
        controller.arrangement().toggleFullscreen();
        ASSERT_TRUE(controller.arrangement().fullscreen());
        ASSERT_EQ(timers.size(), 1u);
        for (bool full : c.beforeWait)
            controller.arrangement().setWindowFullscreen(full);
        timers.front()->fire();
        for (bool full : c.afterWait)
            controller.arrangement().setWindowFullscreen(full);
        EXPECT_EQ(controller.arrangement().fullscreen(), c.full);
        EXPECT_EQ(toast.text() == "Pantalla completa no disponible aquí.", c.toast);
    }
}
