/*
 * Runs the tool bar and the panels inside the whole app, started by AppHarness. Clicks and keys go
 * to items found by their label and object name, and the outcome is checked in the store, in the
 * editor's state and on disk. The screen and the recorder react later than the call that causes
 * it, so many checks poll with QTRY macros instead of looking once. The set-up before the first
 * test replaces the sound hardware with files through environment variables, on which the
 * recording test depends.
 */
#include "app_harness.h"
#include "panel_fixtures.h"

#include "factories.h"
#include "finders.h"
#include "record_panel.h"

#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <fstream>
#include <numbers>

// Refers to the plugin by name so that the linker keeps it. Without that its QML types would not
// be there at run time.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

// Tool ids of the bar, in order.
QStringList toolIds(const AppHarness& app) {
    QStringList ids;
    // A std::function, because the lambda has to call itself through the captured reference.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // A hidden item ends its whole branch, so tools inside a hidden bar are not listed.
        if (!item->isVisible()) return;
        // The prefix "tool." has five characters, so "tool.split" gives "split".
        if (item->objectName().startsWith("tool.")) ids.append(item->objectName().mid(5));
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(app.window->contentItem());
    // An id met more than once keeps only its first place, so the order still follows the bar.
    ids.removeDuplicates();
    return ids;
}

// Other items can carry the same label as the slider, so the object name picks it out. The result
// is null when there is none, and callers check it before use.
QQuickItem* slider(const AppHarness& app, const QString& name) {
    for (QQuickItem* item : app.named(name))
        if (item->objectName() == "valueSlider") return item;
    return nullptr;
}

// Looks at the folder's direct entries only, in no set order, and throws when the folder does not
// exist.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path());
    return found;
}

// Null while the project has no audio track yet, so callers test it before they look at the items.
// The pointer leads into the given project and must not outlive it.
const Track* audioLane(const Project& project) {
    for (const auto& track : project.tracks)
        if (track->kind == "audio") return &*track;
    return nullptr;
}

} // namespace

// The tool bar and the panels in the real editor screen, the commands going
// through the editor's controller.
class EditorPanelsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this once, before the first test. The variables have to be set before SDL opens
    // a sound device, and the tone file is closed when this method returns.
    void initTestCase() {
        // The microphone hears a tone in bursts, from SDL's file-backed driver.
        const QString tone = m_dir.filePath("tone.raw");
        std::ofstream out(tone.toStdString(), std::ios::binary);
        // Ten seconds at 48000 samples a second, written as bare 16-bit samples with no header.
        // Each stretch of 28800 samples is 0.6 s: 19200 of tone, which is 0.4 s, and then 0.2 s of
        // silence.
        for (int i = 0; i < 10 * 48000; ++i) {
            const bool sounding = i % 28800 < 19200;
            const auto s =
                int16_t(sounding * 16000 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
            out.write(reinterpret_cast<const char*>(&s), sizeof s);
        }
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILEIN", tone.toUtf8());
        // Playback goes to a file too, so the tests need no loudspeaker.
        qputenv("SDL_DISKAUDIOFILE", m_dir.filePath("played.raw").toUtf8());
    }

    void aStickerFromItsPanelOpensTransformAndAKeyIsOneStep() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QTRY_VERIFY(app.one("Stickers", "tool.sticker"));
        QVERIFY(!app.one("Editar", "tool.edit")->isEnabled()); // an empty project
        app.click(app.one("Stickers", "tool.sticker"));
        QTRY_VERIFY(app.one("Sticker 😎"));
        app.click(app.one("Sticker 😎"));
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString("transform"));
        QTRY_COMPARE(toolIds(app), (QStringList{"anim", "transform", "split", "dup", "del"}));
        QVERIFY(app.one("Transformar", "tool.transform")->property("active").toBool());

        EditorStore& store = app.state->editorStore();
        // Adding the sticker has already recorded steps, so the key press is measured against the
        // count at this point.
        const auto steps = store.past().size();
        const Micros playhead = store.playhead();
        QQuickItem* size = slider(app, "Tamaño");
        QVERIFY(size);
        // The slider receives the arrow key only while it has the focus.
        size->forceActiveFocus(Qt::TabFocusReason);
        app.press(Qt::Key_Right);
        QCOMPARE(store.past().size(), steps + 1);
        QCOMPARE(store.playhead(), playhead); // the editor's step forward never ran
        const auto& sticker =
            std::get<TextItem>(*findItem(**store.project(), *store.selectedId())->item);
        // One key step is one percent, so the scale goes from 1 to 1.01.
        QCOMPARE(sticker.transform.scale, 1.01);

        app.click(app.one("Listo"));
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString());
    }

    void theBarShowsTheToolsOfTheSelection() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        // Only the media and the tracks come from the fixture. The open project keeps its own id
        // and its other fields.
        app.state->editorStore().edit([](Project& p) {
            const Project kinds = fixtures::everyKind();
            p.media = kinds.media;
            p.tracks = kinds.tracks;
        });
        // The lists are compared in order, so moving a tool in the bar breaks a row even when the
        // set of tools is the same. The empty id stands for no selection.
        const std::pair<const char*, QStringList> cases[] = {
            {"",
             {"edit", "audio", "text", "captions", "sticker", "overlay", "effect", "filter",
              "adjust", "ratio", "canvas", "add"}},
            {"t1", {"edit", "textStyle", "anim", "transform", "split", "dup", "del"}},
            {"s1", {"anim", "transform", "split", "dup", "del"}},
            {"sub1", {"edit", "textStyle", "captions", "anim", "transform", "split", "dup", "del"}},
            {"v1",
             {"split", "anim", "filter", "adjust", "effect", "speed", "volume", "transform",
              "transition", "extract", "freeze", "mute", "dup", "del"}},
            {"p1", {"split", "anim", "filter", "adjust", "effect", "transform", "dup", "del"}},
            {"a1", {"split", "volume", "speed", "mute", "dup", "del"}},
        };
        // The last row leaves the audio clip a1 selected, and the clicks on the volume tool below
        // rely on that.
        for (const auto& [selection, tools] : cases) {
            app.state->editor()->editing().select(selection);
            QTRY_COMPARE(toolIds(app), tools);
        }
        // A tool that toggles a panel opens it, and shows as active.
        app.click(app.one("Volumen", "tool.volume"));
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString("volume"));
        QVERIFY(app.one("Volumen", "tool.volume")->property("active").toBool());
        app.click(app.one("Volumen", "tool.volume"));
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString());
    }

    void theMuteToolShowsBothFaces() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        EditorStore& store = app.state->editorStore();
        std::string id;
        // Only the entry for the song is made, with no file at its path. That is enough here,
        // since the test never plays it.
        store.edit([&](Project& p) {
            MediaAsset song;
            song.id = newId();
            song.kind = "audio";
            song.path = "media/" + song.id + ".m4a";
            song.durationUs = 4 * kSecond;
            song.hasAudio = true;
            p.media.write().push_back({song.id, song});
            MediaItem item = createMediaItem(song);
            id = item.id;
            p.tracks[getOrCreateAudioTrack(p)].write().items.emplace_back(item);
        });
        app.state->editor()->editing().select(QString::fromStdString(id));
        QTRY_COMPARE(toolIds(app), (QStringList{"split", "volume", "speed", "mute", "dup", "del"}));
        // The label names what a click will do, so it reads "Silenciar" while the clip can be
        // heard.
        QVERIFY(app.one("Silenciar", "tool.mute"));
        app.click(app.one("Silenciar", "tool.mute"));
        QTRY_VERIFY(app.one("Con sonido", "tool.mute"));
        app.click(app.one("Con sonido", "tool.mute"));
        QTRY_VERIFY(app.one("Silenciar", "tool.mute"));
        // Three steps: the edit that added the song, the muting and the unmuting.
        QCOMPARE(store.past().size(), std::size_t(3));
    }

    void aVoiceOverLandsOnTheAudioLaneWhenThePanelCloses() {
        // A take an earlier run left, in a takes folder others could read.
        const auto takes = [](const fs::path& data) { return data / "cache/voz"; };
        AppOptions options;
        // This fills the data folder before the app starts on it. The leftover take must be gone
        // as soon as the harness is built, and the folder's open permissions must be narrowed by
        // the time a recording runs.
        options.prepare = [&](const fs::path& data) {
            fs::create_directories(takes(data) / "ruvo-voz-left");
            std::ofstream(takes(data) / "ruvo-voz-left/Voz 08:00.webm") << "take";
            fs::permissions(takes(data), fs::perms(0755));
        };
        AppHarness app(options);
        const fs::path folder = takes(app.cacheFolder().parent_path());
        QVERIFY(!fs::exists(folder / "ruvo-voz-left"));
        QVERIFY(app.openNewProject());
        EditorStore& store = app.state->editorStore();
        // Something to record over, and the playhead a second into it.
        app.state->editor()->editing().addSticker("😎");
        // A new sticker is selected and opens its own panel. Both are undone here, because the
        // audio tool is on the bar only when nothing is selected.
        app.state->editor()->editing().select("");
        app.state->editor()->editing().closePanel();
        app.state->editor()->transport().seek(kSecond);
        QTRY_VERIFY(app.one("Audio", "tool.audio"));
        app.click(app.one("Audio", "tool.audio"));
        QTRY_VERIFY(app.one("Grabar voz", ""));
        app.click(app.named("Grabar voz").last());
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString("record"));
        QTRY_VERIFY(app.one("Grabar"));
        app.click(app.one("Grabar"));
        QTRY_VERIFY(app.one("Detener"));
        // The take is written where only its owner may look.
        QCOMPARE(fs::status(folder).permissions(), fs::perms::owner_all);
        const auto recording = entries(folder);
        QCOMPARE(recording.size(), std::size_t(1));
        // symlink_status does not follow links, so this looks at the entry itself and not at
        // something it might point to.
        QCOMPARE(fs::symlink_status(recording[0]).permissions(), fs::perms::owner_all);
        QCOMPARE(entries(recording[0]).size(), std::size_t(1));
        // The two waits add up to 1.2 s of recording, which leaves room for a slow start before
        // the check for more than 0.8 s.
        QTest::qWait(600);
        app.state->editor()->transport().seek(2 * kSecond); // the take stays where it began
        QTest::qWait(600);
        app.click(app.one("Listo")); // closing the panel still adds the take
        QTRY_COMPARE(app.state->editor()->editing().openPanel(), QString());
        // The take is added after the panel has closed, so the lane may be missing or empty for a
        // while. The null test comes first for that reason.
        QTRY_VERIFY_WITH_TIMEOUT(audioLane(**store.project()) &&
                                     !audioLane(**store.project())->items.empty(),
                                 15000);
        const auto& take = std::get<MediaItem>(*audioLane(**store.project())->items.front());
        // The clip starts at one second, where the playhead stood when recording began, and not at
        // two, where the seek moved it.
        QCOMPARE(take.start, double(kSecond));
        QVERIFY(take.duration > 0.8 * kSecond);
        const MediaAsset* asset = findMedia(**store.project(), take.mediaId);
        QVERIFY(asset);
        QCOMPARE(asset->kind, std::string("audio"));
        // Once its copy is in the project, the take goes, and the clip is
        // read from the copy.
        QTRY_VERIFY_WITH_TIMEOUT(entries(folder).empty(), 15000);
        QVERIFY(fs::is_regular_file(app.projectsRoot() / (*store.project())->id / asset->path));
        QVERIFY(!app.state->mediaSources().pickedFile(asset->id));
        app.state->editor()->transport().togglePlay();
        QTRY_VERIFY(app.state->editor()->transport().playing());
        // Stops playback again, so the app does not close while playing.
        app.state->editor()->transport().togglePlay();
    }

    // A link planted where the takes go is not written through.
    void aTakesFolderThatIsALinkIsRefused() {
        const QTemporaryDir elsewhere;
        AppOptions options;
        options.prepare = [&](const fs::path& data) {
            fs::create_directories(data / "cache");
            fs::create_directory_symlink(elsewhere.path().toStdString(), data / "cache/voz");
        };
        AppHarness app(options);
        QVERIFY(app.openNewProject());
        app.state->editor()->editing().setOpenPanel("record");
        QTRY_VERIFY(app.one("Grabar"));
        app.click(app.one("Grabar"));
        const auto* panel = app.window->findChild<RecordPanel*>();
        QVERIFY(panel);
        // The refusal has to surface as the panel's error state, with a message that names the
        // cause.
        QTRY_COMPARE(panel->state(), RecordPanel::State::Error);
        QCOMPARE(panel->message(), QString("No pudimos usar el micrófono. Revisa el permiso de "
                                           "micrófono de Ruvo. (no se pudo preparar la carpeta "
                                           "de las grabaciones)"));
        QVERIFY(app.one("Grabar"));
        // The target of the link must stay empty: not even a folder for the take may appear in it.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

  private:
    // Lives as long as the test object, so the tone file and the played sound stay available to
    // each test and are removed at the end.
    QTemporaryDir m_dir;
};

QTEST_MAIN(EditorPanelsTest)
#include "test_editor_panels.moc"
