/*
 * Runs the captions job from a project's media to subtitles in the editor store, then checks the
 * preferences, the subtitle edits and the panel model around it. The fixture opens a project with
 * one clip and serves a small model from a hub on the same machine, so the job passes through its
 * audio, download and listen phases. The job advances only while Qt events are processed, which is
 * why the tests wait with spin. Its results are read from its status and message, the toasts and
 * the store's undo history. Preferences live in QSettings, which tests share, so a test sets them
 * before reading them.
 */
#include "caption_building.h"
#include "captions_job.h"
#include "captions_panel_model.h"
#include "captions_preferences.h"
#include "desktop_project_store.h"
#include "factories.h"
#include "finders.h"
#include "loopback_hub.h"
#include "picked_files.h"
#include "subtitle_edits.h"
#include "whisper_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruvo;
using namespace ruvo::captions;

namespace {

// Processes events in slices of up to 10 ms until the condition holds or the time is up. With a
// condition that is never true it serves as a plain wait during which late events can still
// arrive.
bool spin(const std::function<bool()>& until, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!until() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more, so a condition met by the last slice counts even if the time ran out in it.
    return until();
}

// Builds a complete captions setup for each test. The members are declared in the order they need
// one another: projects before sources, then the store, the hub and the speech service, and after
// them the job that refers to them. Changing that order would hand a constructor something not yet
// built.
class CaptionsJobTest : public ::testing::Test {
  protected:
    CaptionsJobTest() {
        store.open(projectWith("video", "clip_h264.mp4", true));
        QObject::connect(&job, &CaptionsJob::stateChanged, [this] {
            // The signal can come again while phase and status are unchanged, so only a new pair
            // is recorded. The two are joined without a separator, which gives entries such as
            // "audiorunning".
            if (seen.empty() ||
                seen.back() != job.phase().toStdString() + job.status().toStdString())
                seen.push_back(job.phase().toStdString() + job.status().toStdString());
        });
    }

    // Makes a project with one asset of the given kind and one item that shows it. New ids are
    // made on each call, so two calls with the same arguments still give different media.
    Project projectWith(const std::string& kind, const std::string& file, bool sound) {
        Project project = createProject("Prueba", "9:16");
        MediaAsset media;
        media.id = newId();
        media.kind = kind;
        media.path = "media/" + file;
        media.hasAudio = sound;
        // Registers the fixture file under the asset's id. The project itself holds only a
        // relative path, and the sources need this link to reach the real file.
        sources.rememberPickedFile(media.id, pickFile(std::filesystem::path(RUVO_MEDIA_FIXTURES) / file));
        project.media.write().emplace_back(media.id, media);
        MediaItem item = createMediaItem(media);
        // The asset is given no duration here, so the item's length is set by hand.
        item.duration = 1.5 * kSecond;
        Track main = createTrack("main");
        main.items.emplace_back(Item{item});
        project.tracks.emplace_back(main);
        return project;
    }

    // Waits until the status is no longer "running", which is also true after an error or a
    // cancellation, so callers check the status next. It relies on start having set "running"
    // before returning; otherwise it would return at once.
    bool runToEnd() {
        return spin([this] { return job.status() != QLatin1String("running"); });
    }

    QTemporaryDir data;
    // A new folder for each test, so the model is not there yet and the first run has to download
    // it.
    QTemporaryDir cache;
    std::filesystem::path root = std::filesystem::path(data.path().toStdString());
    DesktopProjectStore projects{host::FileService({root}, {root}), root};
    MediaSources sources{projects};
    EditorStore store;
    LoopbackHub hub{whisperFixture("tiny")};
    // The options come from a function, so the hub's address and the cache folder are read when
    // the service asks for them.
    SpeechService speech{[this] {
        return SpeechWorkerOptions{
            {hub.address(), std::filesystem::path(cache.path().toStdString())}, 2};
    }};
    std::vector<QString> toasts;
    CaptionsJob job{store, sources, speech,
                    [this](const QString& text) { toasts.push_back(text); }};
    std::vector<std::string> seen; // phase + status, each change once
};

// Returns a reference into the store's current project, so fetch it again after an edit or undo.
// With no subtitles, at() throws and the test fails instead of reading past the end.
const TextItem& firstSubtitle(const EditorStore& store) {
    return *subtitleItems(**store.project()).at(0);
}

} // namespace

TEST_F(CaptionsJobTest, InstallsWordTimedSubtitlesInOneUndoableEdit) {
    job.startCaptions(QStringLiteral("spanish"), QStringLiteral("neon"), -0.55);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(job.status(), "done") << job.message().toStdString();
    EXPECT_EQ(job.count(), 1);
    EXPECT_EQ(toasts,
              std::vector<QString>{"Listo: 1 subtítulo. Toca uno para corregir el texto."});
    // The order is checked only at both ends, and the download just has to appear somewhere
    // between. The phase stays at "listen" when the job is done, hence "listendone".
    EXPECT_EQ(seen.front(), "audiorunning");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "downloadrunning"), seen.end());
    EXPECT_EQ(seen.back(), "listendone");

    const TextItem& item = firstSubtitle(store);
    EXPECT_EQ(item.text, "Hola, qué tal?");
    EXPECT_TRUE(item.isSubtitle);
    ASSERT_TRUE(item.words);
    EXPECT_EQ(item.words->size(), 3u);
    EXPECT_EQ(item.transform.y, -0.55);
    EXPECT_EQ(detectCaptionPreset(item.style), "neon");

    // Generating again replaces the first subtitles, hand corrections and
    // all; undo brings them back.
    store.edit([](Project& p) {
        auto& track = p.tracks[getOrCreateSubtitlesTrack(p)].write();
        std::get<TextItem>(track.items[0].write()).text = "corregido";
    });
    job.start("spanish", "karaoke", 0.5);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(firstSubtitle(store).text, "Hola, qué tal?");
    store.undo();
    EXPECT_EQ(firstSubtitle(store).text, "corregido");
    // Three edits were made: the first captions, the correction and the second captions. The undo
    // above took back the last one, and these two take back the correction and the first captions.
    // A job that needed more than one edit for its result would leave subtitles behind here.
    store.undo();
    store.undo();
    EXPECT_TRUE(subtitleItems(**store.project()).empty());
}

TEST_F(CaptionsJobTest, CancellingDuringTheDownloadStopsAtOnceAndAFreshStartWorks) {
    job.start("spanish", "karaoke", 0.5);
    // Waits until the job has some detail to show, so that the cancellation hits a run that is
    // really under way.
    ASSERT_TRUE(spin([this] { return !job.detail().isEmpty(); }));
    job.cancelCaptions();
    EXPECT_EQ(job.status(), "idle");
    EXPECT_EQ(job.k(), 0);
    // Checked before any further events are processed, so the worker must be gone by the time
    // cancelCaptions returns.
    EXPECT_FALSE(speech.hasWorker());
    // Gives leftovers of the cancelled run 300 ms to arrive. None of them may change the status or
    // install subtitles.
    spin([] { return false; }, 300);
    EXPECT_EQ(job.status(), "idle");
    EXPECT_TRUE(subtitleItems(**store.project()).empty());

    job.start("spanish", "karaoke", 0.5);
    EXPECT_EQ(job.phase(), "audio");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(job.status(), "done") << job.message().toStdString();
}

TEST_F(CaptionsJobTest, FailuresShowTheirTexts) {
    hub.faults = {{"config.json", LoopbackHub::Fault::Missing}};
    job.start("spanish", "karaoke", 0.5);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(job.status(), "error");
    EXPECT_EQ(job.message(),
              "No se pudo descargar el modelo de voz. Revisa tu conexión e inténtalo de nuevo.");

    // A failure arriving after a cancellation changes nothing.
    job.start("spanish", "karaoke", 0.5);
    job.cancelCaptions();
    spin([] { return false; }, 500);
    EXPECT_EQ(job.status(), "idle");
    // The message of the earlier failed run must be gone too, not only the status.
    EXPECT_TRUE(job.message().isEmpty());

    // With the hub working again, the next error can only come from the project, which has a photo
    // and no sound.
    hub.faults.clear();
    store.open(projectWith("image", "photo.jpg", false));
    job.start(std::nullopt, "karaoke", 0.5);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(job.status(), "error");
    EXPECT_EQ(job.message(), "No se escuchó voz en el video.");
}

// The second project has the same kind of clip but its own ids. The run for the first one ends as
// "idle", neither done nor failed, and adds nothing to the second project or to its undo history.
TEST_F(CaptionsJobTest, AnotherProjectOpenedMeanwhileIsLeftAlone) {
    job.start("spanish", "karaoke", 0.5);
    const Project other = projectWith("video", "clip_h264.mp4", true);
    store.open(other);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(job.status(), "idle");
    EXPECT_TRUE(subtitleItems(**store.project()).empty());
    EXPECT_FALSE(store.canUndo());
}

TEST(CaptionsJobTexts, PhasesAndFailureMessages) {
    EXPECT_EQ(phaseText("audio"), "Preparando el audio…");
    EXPECT_EQ(phaseText("download"), "Descargando el modelo de voz (solo la primera vez)…");
    EXPECT_EQ(phaseText("listen"), "Escuchando y escribiendo…");
    const QString download =
        "No se pudo descargar el modelo de voz. Revisa tu conexión e inténtalo de nuevo.";
    // The download message is chosen by a part of the error text, since the rows share no common
    // wording. An error that matches none of them is shown as it is, after a fixed beginning.
    const std::pair<const char*, QString> cases[] = {
        {"TypeError: Failed to fetch", download},
        {"NetworkError when attempting", download},
        {"failed to load onnx/x", download},
        {"HTTP 404", download},
        {"net::ERR_CONNECTION_RESET", download},
        {"memoria agotada", "No se pudieron generar: memoria agotada"},
    };
    for (const auto& [error, message] : cases)
        EXPECT_EQ(failureMessage(error), message) << error;
}

// Each preference is stored as JSON text, so a string keeps its quotes in the settings. Reading
// falls back for each key on its own to "spanish", "karaoke" and 0.5.
TEST(CaptionsPreferences, ReadJsonTextWithDefaults) {
    QSettings settings;
    struct Case {
        const char* lang;
        const char* style;
        const char* y;
        CaptionsPreferences expected;
    };
    // A null language is a valid choice and gives no language, but a null position falls back to
    // 0.5. Text that is not JSON, a value of the wrong type and an unknown name such as "klingon"
    // fall back as well.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {"spanish", "karaoke", 0.5}},
        {"\"english\"", "\"neon\"", "-0.55", {"english", "neon", -0.55}},
        {"null", "\"box\"", "0.12", {std::nullopt, "box", 0.12}},
        {"not json", "{", "\"high\"", {"spanish", "karaoke", 0.5}},
        {"\"klingon\"", "\"glitter\"", "null", {"spanish", "karaoke", 0.5}},
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> keys[] = {{"ruvo.captions.lang", c.lang},
                                                            {"ruvo.captions.style", c.style},
                                                            {"ruvo.captions.y", c.y}};
        for (const auto& [key, value] : keys) {
            // A null pointer stands for a key that was never stored. Removing it keeps the value
            // of an earlier case from being read instead.
            if (value)
                settings.setValue(key, QString::fromUtf8(value));
            else
                settings.remove(key);
        }
        EXPECT_EQ(readCaptionsPreferences(), c.expected) << (c.lang ? c.lang : "missing");
    }
    rememberLanguage(std::nullopt);
    rememberStyle("pop");
    rememberPosition(0.12);
    EXPECT_EQ(settings.value("ruvo.captions.lang").toString(), "null");
    EXPECT_EQ(settings.value("ruvo.captions.style").toString(), "\"pop\"");
    EXPECT_EQ(readCaptionsPreferences(), (CaptionsPreferences{std::nullopt, "pop", 0.12}));

    EXPECT_EQ(pressedPosition(0.15), 1u);
    // A position can match no button at all. The panel model reports that case as -1.
    EXPECT_EQ(pressedPosition(0.2), std::nullopt);
    EXPECT_EQ(pressedPosition(-0.55), 0u);
    EXPECT_EQ(pressedPosition(0.5), 2u);
}

TEST(SubtitleEdits, RestyleRepositionAndDeleteTouchOnlyTheSubtitles) {
    Project project = createProject("p");
    const std::size_t tracks = project.tracks.size();
    const auto items =
        buildSubtitleItems({{0, 1, "a b", {{"a", 0, 0.5}, {"b", 0.5, 1}}}}, "neon", 0.5);
    installSubtitles(project, items);
    Track text = createTrack("text");
    text.items.emplace_back(Item{createTextItem("título", 0)});
    // Putting the title's track first moves the subtitles to another index, so the edits below
    // must find them wherever they are.
    project.tracks.insert(project.tracks.begin(), text);

    restyleSubtitles(project, "karaoke");
    repositionSubtitles(project, -0.55);
    const TextItem& subtitle = *subtitleItems(project).at(0);
    EXPECT_EQ(detectCaptionPreset(subtitle.style), "karaoke");
    EXPECT_FALSE(subtitle.style.shadow);
    EXPECT_EQ(subtitle.transform.y, -0.55);
    EXPECT_EQ(subtitle.text, "a b");
    // A new look or place must leave the words and their timings as they were.
    EXPECT_EQ(subtitle.words, items[0].words);
    const auto& title = std::get<TextItem>(*project.tracks[0]->items[0]);
    EXPECT_EQ(title.transform.y, 0.45);
    EXPECT_EQ(title.style, TextStyle{});

    deleteSubtitles(project);
    // The track of the title stays and the subtitles track is removed altogether, not left empty.
    EXPECT_EQ(project.tracks.size(), tracks + 1);
    EXPECT_TRUE(subtitleItems(project).empty());

    Project media = createProject("m");
    EXPECT_FALSE(hasSoundMedia(media));
    media.media.write().emplace_back(
        "v", MediaAsset{"v", "video", "media/v.mp4", "", {}, {}, {}, {}, false, {}, {}, {}});
    // A video without sound gives nothing to listen to. The audio file added next counts by its
    // kind, with the same field left empty.
    EXPECT_FALSE(hasSoundMedia(media));
    media.media.write().emplace_back(
        "a", MediaAsset{"a", "audio", "media/a.mp3", "", {}, {}, {}, {}, {}, {}, {}, {}});
    EXPECT_TRUE(hasSoundMedia(media));
}

// The remembered look is karaoke at 0.5, but the subtitles in the project are neon at -0.55. The
// panel shows what the subtitles have and uses the remembered look only when there are none.
TEST_F(CaptionsJobTest, PanelOpensWithTheSubtitlesLookAndEditsThem) {
    rememberStyle("karaoke");
    rememberPosition(0.5);
    rememberLanguage(std::nullopt);
    store.edit([](Project& p) {
        installSubtitles(p, buildSubtitleItems({{0, 1, "hola", {{"hola", 0, 1}}}}, "neon", -0.55));
    });
    CaptionsPanelModel panel(store, job);
    EXPECT_EQ(panel.style(), "neon");
    EXPECT_EQ(panel.pressedPositionIndex(), 0);
    EXPECT_TRUE(panel.language().isNull());
    EXPECT_EQ(panel.generateLabel(), "Volver a generar");
    EXPECT_EQ(panel.countText(), "1 subtítulo · toca uno en el timeline para corregirlo");
    EXPECT_TRUE(panel.canGenerate());

    const std::pair<double, int> moved[] = {{0.15, 1}, {0.2, -1}};
    for (const auto& [y, pressed] : moved) {
        store.edit([y = y](Project& p) { repositionSubtitles(p, y); });
        // The panel takes the position from the subtitles again when it is opened, so an edit made
        // elsewhere shows up after this call.
        panel.open();
        EXPECT_EQ(panel.pressedPositionIndex(), pressed) << y;
    }

    const std::size_t steps = store.past().size();
    panel.chooseStyle("pop");
    panel.choosePosition(0.5);
    // Style and position are one undo step each, and both choices are also written to the
    // preferences.
    EXPECT_EQ(store.past().size(), steps + 2);
    EXPECT_EQ(detectCaptionPreset(firstSubtitle(store).style), "pop");
    EXPECT_EQ(firstSubtitle(store).transform.y, 0.5);
    EXPECT_EQ(readCaptionsPreferences(), (CaptionsPreferences{std::nullopt, "pop", 0.5}));

    panel.chooseLanguage(QStringLiteral("portuguese"));
    EXPECT_EQ(readCaptionsPreferences().language, "portuguese");
    panel.deleteSubtitles();
    EXPECT_FALSE(panel.hasSubtitles());
    EXPECT_EQ(panel.generateLabel(), "Generar subtítulos");
    // Without subtitles, choosing a look only remembers it.
    panel.chooseStyle("box");
    // Two steps from the look and one from the deletion make three, so the last choice added none.
    EXPECT_EQ(store.past().size(), steps + 3);

    store.open(projectWith("image", "photo.jpg", false));
    panel.open();
    EXPECT_EQ(panel.style(), "box");
    EXPECT_FALSE(panel.canGenerate());
    // Called although canGenerate is false: generate has to refuse by itself and not depend on a
    // disabled button.
    panel.generate();
    EXPECT_EQ(job.status(), "idle");
}
