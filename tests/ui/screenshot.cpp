// Starts the interface over a temporary data folder, drives it to a named
// state and writes a PNG of the window, so that a screen can be looked at
// without a display:
//   ruvo_screenshot <state> <width>x<height> <file.png>
// States: home-empty, home-projects, home-confirm, home-busy, sheet,
// toast-info, toast-error, export-pick, export-run, export-done,
// export-error, editor (a real clip and a photo imported, a frozen frame
// selected and its toast), stage-selection (a title selected on the
// picture), timeline (clips of every kind, a transition and a selection),
// icons.

#include "app_harness.h"
#include "finders.h"
#include "icon_set.h"
#include "sample_projects.h"
#include "shown_dialog.h"
#include "stage_fixture.h"
#include "spanish_translations.h"

#include <QApplication>
#include <QQmlComponent>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <map>

// Links the module's plugin in statically; without it "import Ruvo" would not find the types at
// run time.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Between them the projects cover what a card has to cope with: four aspects, ages from now to 40
// days, a first record without a thumbnail, no media at all, a very long name and a length of
// zero. The states in main find some of them by name, so a name changed here must be changed there
// too.
std::vector<ruvo::Project> sixProjects(const QDateTime& now) {
    return {
        sampleProject({.name = "Viaje a Oaxaca",
                       .minutesAgo = 0,
                       .seconds = 42,
                       .thumbs = {thumbDataUrl(QColor("#ff9a3c"), QColor("#6a1b9a"))}},
                      now),
        sampleProject(
            {.name = "Cumpleaños de Ana",
             .aspect = "1:1",
             .minutesAgo = 12,
             .seconds = 18.4,
             .thumbs = {std::nullopt, thumbDataUrl(QColor("#ff4f81"), QColor("#ffd54f"))}},
            now),
        sampleProject({.name = "Receta: tacos al pastor",
                       .aspect = "16:9",
                       .minutesAgo = 150,
                       .seconds = 184,
                       .thumbs = {thumbDataUrl(QColor("#c62828"), QColor("#fbc02d"))}},
                      now),
        sampleProject({.name = "Entrenamiento de la mañana con un nombre muy largo",
                       .aspect = "4:5",
                       .minutesAgo = 60 * 26,
                       .seconds = 9},
                      now),
        sampleProject({.name = "Atardecer",
                       .minutesAgo = 60 * 24 * 3,
                       .seconds = 31,
                       .thumbs = {thumbDataUrl(QColor("#1e88e5"), QColor("#ff7043"))}},
                      now),
        sampleProject({.name = "Video 5 sept 09:03", .minutesAgo = 60 * 24 * 40}, now),
    };
}

// Waits with the event loop running, so animations, loading and replies go on meanwhile; a plain
// sleep would hold them all up.
void settle(int ms = 400) {
    QTest::qWait(ms);
}

// The image format follows from the file's extension. A failed grab and a failed save are reported
// alike and both return false, which callers turn into exit code 1.
bool write(QQuickWindow* window, const QString& file) {
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// A window of every icon at 20 px with its name, on the theme's background.
int iconSheet(const QSize& size, const QString& file) {
    // This sheet runs without AppHarness, so it has to load the font itself, and waits for it so
    // that the labels are not drawn in a fallback face.
    ruvo::DisplayFont faces(QStringLiteral(":/fonts/Archivo_900Black.ttf"));
    faces.request();
    if (!QTest::qWaitFor([&] { return faces.settled(); }, 5000)) return 1;
    QQmlEngine engine;
    // The QML modules are compiled into the resources, so the engine has to look there for Ruvo.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Ruvo
        Window {
            visible: true
            color: Theme.bg
            Grid {
                id: grid
                anchors.fill: parent
                anchors.margins: 12
                columns: Math.max(5, Math.floor(width / 96))
                rowSpacing: 4
                Repeater {
                    model: iconNames
                    Item {
                        required property string modelData
                        width: grid.width / grid.columns
                        height: (grid.height - 12 * 4) / Math.ceil(iconNames.length / grid.columns)
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 8
                                Icon { name: modelData; color: Theme.text }
                                Icon { name: modelData; color: Theme.accent2; width: 32; height: 32 }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData
                                color: Theme.textMuted
                                font.family: Theme.face
                                font.pixelSize: grid.columns > 5 ? 12 : 10
                            }
                        }
                    }
                }
            }
        }
    )",
                      QUrl("qrc:/screenshot/icons.qml"));
    QStringList names;
    for (const auto& name : ruvo::iconNames())
        names.append(name);
    // Has to be set before create(): the Repeater and the height of the cells read iconNames as
    // soon as the scene is built.
    engine.rootContext()->setContextProperty("iconNames", names);
    // Declared after the engine, so the window is destroyed before the engine it runs on.
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // Also covers a scene that failed to build: create() then returns null, the cast passes the
    // null on, and the component holds the error text.
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The grid lays itself out again for the new size. A window 900 wide leaves 876 between the
    // margins, and floor(876 / 96) gives 9 columns; a narrow one keeps at least 5 and uses the
    // smaller label size.
    window->resize(size);
    settle();
    return write(window, file) ? 0 : 1;
}

} // namespace

// Picks one of three routes: "icons" is drawn without the application, "panel-" states build their
// own project, and the rest are looked up in a table of steps. It returns 0 when the picture was
// written, 1 when the state was not reached or the file could not be saved, and 2 for arguments it
// does not understand.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ruvo::installSpanishTranslations(application);
    const QStringList args = application.arguments();
    // The program's name and three arguments, counted after QApplication has taken out its own
    // options such as -platform.
    if (args.size() != 4) {
        std::fprintf(stderr, "uso: ruvo_screenshot <estado> <ancho>x<alto> <archivo.png>\n");
        return 2;
    }
    const QString state = args[1];
    const QStringList dims = args[2].split('x');
    // A missing or unreadable part becomes 0: "800" gives 800 x 0, which isEmpty() rejects below,
    // as it does negative sizes.
    const QSize size(dims.value(0).toInt(), dims.value(1).toInt());
    const QString file = args[3];
    if (size.isEmpty()) {
        std::fprintf(stderr, "tamaño no válido: %s\n", qPrintable(args[2]));
        return 2;
    }
    if (state == "icons") return iconSheet(size, file);

    // One moment is used for both the ages of the projects and the harness, so a project made 0
    // minutes ago is exactly as old as the screen's "now".
    const QDateTime now = QDateTime::currentDateTime();
    // Three states begin with an empty list. Any other name counts as seeded, even an unknown one,
    // which is refused only further down.
    const bool seeded = state != "home-empty" && state != "home-busy" && state != "sheet";
    StageProject staged = stageProject();
    ruvo::Project& scene = staged.project;
    // Turned before the harness is built, because the harness is given a copy of the project as it
    // is at that moment.
    std::get<ruvo::TextItem>(scene.tracks[*ruvo::findTextTrack(scene)].write().items[0].write())
        .transform.rotation = -8;
    AppHarness app({.projects = state == "stage-selection" ? std::vector{staged.project}
                                : seeded                   ? sixProjects(now)
                                                           : std::vector<ruvo::Project>{},
                    .windowSize = size,
                    .now = now});
    if (!app.window) return 1;
    // This button stands for the home screen being ready; nothing is clicked before it has
    // appeared.
    if (!QTest::qWaitFor([&] { return app.one("Nuevo proyecto"); }, 5000)) return 1;
    settle();

    // Opens that project and its export sheet.
    const auto openExport = [&](const QString& project) {
        if (!app.one(project)) return false;
        app.click(app.one(project));
        if (!QTest::qWaitFor([&] { return app.byObjectName("openExport"); }, 5000)) return false;
        app.click(app.byObjectName("openExport"));
        settle();
        return true;
    };
    // Opens the sheet on the project and starts its export.
    const auto startExport = [&](const QString& project) {
        if (!openExport(project)) return false;
        app.click(app.one("Guardar video", "exportStart"));
        return true;
    };
    // This project has a text but no media records, so it can be exported without any files on
    // disk.
    const QString plain = "Entrenamiento de la mañana con un nombre muy largo";

    // Each entry brings the window to its state and tells whether it got there; just the one asked
    // for is run. They capture main's variables by reference, which is fine because they are
    // called before main returns.
    const std::map<QString, std::function<bool()>> drive = {
        {"home-empty", [] { return true; }},
        {"home-projects", [] { return true; }},
        {"home-confirm",
         [&] {
             QQuickItem* trash = app.one("Borrar Cumpleaños de Ana", "");
             if (!trash) return false;
             app.click(trash);
             return true;
         }},
        {"home-busy",
         [&] {
             // The picture is taken the moment busy begins, before the save
             // can reply and the editor opens.
             bool written = false;
             // Connected before the click, as busy may begin while the click is still being
             // handled.
             QObject::connect(app.state->home(), &ruvo::HomeController::busyChanged, [&] {
                 if (app.state->home()->busy()) written = write(app.window, file);
             });
             app.click(app.one("Nuevo proyecto"));
             // Ends the program here with the picture already written. Going back to main would
             // settle and write again, replacing it with a later screen. The return after it is
             // there for the lambda's bool result.
             std::exit(written ? 0 : 1);
             return false;
         }},
        {"sheet",
         [&] {
             if (!app.openNewProject()) return false;
             app.click(app.one("Texto", "tool.text"));
             settle();
             app.type(QString::fromUtf8("¡Hola desde Oaxaca! 🌮"));
             return true;
         }},
        {"toast-info",
         [&] {
             QQuickItem* trash = app.one("Borrar Viaje a Oaxaca", "");
             if (!trash) return false;
             app.click(trash);
             // The first click asks for confirmation; the toast comes after this second button has
             // been pressed.
             if (!QTest::qWaitFor([&] { return app.one("Borrar"); }, 5000)) return false;
             app.click(app.one("Borrar"));
             return QTest::qWaitFor([&] { return app.state->toast()->visible(); }, 5000);
         }},
        {"toast-error",
         [&] {
             // A plain file takes the place of the projects folder, so reading the list again
             // fails. The folder has to go first, since a file cannot be created under a name a
             // folder still holds.
             std::filesystem::remove_all(app.projectsRoot());
             std::ofstream(app.projectsRoot()) << "no es una carpeta";
             app.state->home()->reload();
             return QTest::qWaitFor([&] { return app.state->toast()->visible(); }, 5000);
         }},
        {"editor",
         [&] {
             if (!app.openNewProject()) return false;
             auto* editor = app.state->editor();
             const auto media = [](const char* name) {
                 return QUrl::fromLocalFile(QString(RUVO_MEDIA_FIXTURES "/") + name);
             };
             editor->imports().importFiles({media("clip_h264.mp4"), media("photo.jpg")}, 0, "main");
             // The import goes on in the background, so the two items are waited for before the
             // playhead is placed over them.
             if (!QTest::qWaitFor([&] { return editor->editing().itemCount() == 2; }, 10000))
                 return false;
             // Times are in microseconds, so this is 2.5 s. The order matters: the playhead
             // decides which clip is selected, and the freeze then works on that clip.
             editor->transport().seek(2.5e6);
             editor->editing().selectUnderPlayhead();
             editor->editing().freeze();
             // The still and the filmstrip arrive in the background.
             QTest::qWait(1500);
             return editor->editing().hasSelection() && app.state->toast()->visible();
         }},
        {"timeline",
         [&] {
             // Clips of every kind, a transition, and a selection with its
             // handles; the filmstrip and the sound's peaks come in the
             // background.
             if (!app.openNewProject()) return false;
             auto* editor = app.state->editor();
             const auto media = [](const char* name) {
                 return QUrl::fromLocalFile(QString(RUVO_MEDIA_FIXTURES "/") + name);
             };
             editor->imports().importFiles({media("clip_h264.mp4"), media("photo.jpg")}, 0, "main");
             if (!QTest::qWaitFor([&] { return editor->editing().itemCount() == 2; }, 10000))
                 return false;
             editor->imports().importFiles({media("tone.mp3")}, 0, "main");
             // The same clip again, now on the overlay lane and starting at 1 s.
             editor->imports().importFiles({media("clip_h264.mp4")}, 1e6, "overlay");
             // Two clips, the sound and the overlay make four. The wait comes before the sticker,
             // which would add to the count.
             if (!QTest::qWaitFor([&] { return editor->editing().itemCount() == 4; }, 10000))
                 return false;
             editor->editing().addSticker(QString::fromUtf8("🎉"));
             auto& store = app.state->editorStore();
             // From 3.5 s to 6 s. Made outside the edit, so its id is at hand for the selection
             // below.
             ruvo::TextItem title = ruvo::createTextItem("Hola Oaxaca", 3500000, 2500000);
             store.edit([&](ruvo::Project& project) {
                 // The first clip dissolves into the photo after it over half a second. Its item
                 // must be a MediaItem, or std::get throws.
                 auto& main = project.tracks[0].write();
                 std::get<ruvo::MediaItem>(main.items[0].write()).transitionOut =
                     ruvo::TimedLook{"dissolve", 500000, {}};
                 auto& text = project.tracks[*ruvo::findTextTrack(project)].write();
                 text.items.emplace_back(ruvo::Item(title));
                 ruvo::TextItem said = ruvo::createTextItem("así se dice", 500000, 1500000);
                 said.isSubtitle = true;
                 // This call may add a track and so change the list of tracks; it is kept after
                 // the last use of main and text, which refer into that list.
                 project.tracks[ruvo::getOrCreateSubtitlesTrack(project)].write().items.emplace_back(ruvo::Item(said));
             });
             // The panel is closed here and the toast hidden below, so that neither covers the
             // timeline in the picture.
             editor->editing().closePanel();
             editor->transport().seek(3e6);
             store.select(title.id);
             app.state->toast()->hide();
             // The lower lanes too: the sound's waveform.
             app.one("Línea de tiempo")->setProperty("contentY", 40);
             QTest::qWait(2000);
             return editor->editing().hasSelection();
         }},
        {"export-pick", [&] { return openExport(plain); }},
        {"export-run",
         [&] {
             if (!startExport(plain)) return false;
             // The export keeps running after this, so the picture can show somewhat more than 30
             // percent once main has settled.
             return QTest::qWaitFor(
                 [&] { return app.state->editor()->sheets().exportDialog()->percent() >= 30; },
                 60000);
         }},
        {"export-done",
         [&] {
             using ruvo::exporting::fixtures::shownDialog;
             // The long limit allows for the export itself, while the phase after the dialog is
             // given only 5 s.
             if (!startExport(plain) || !QTest::qWaitFor([] { return shownDialog(); }, 60000))
                 return false;
             // The "done" phase is looked for only after the dialog has been accepted. The cast is
             // unchecked, so whatever shownDialog returns has to be a QDialog.
             static_cast<QDialog*>(shownDialog())->accept();
             return QTest::qWaitFor(
                 [&] { return app.state->editor()->sheets().exportDialog()->phase() == "done"; },
                 5000);
         }},
        {"stage-selection",
         [&] {
             // The title picked on the picture, turned a little.
             writeStageMedia(staged.project, app.projectsRoot());
             // The media files were put in place first, so they are there when the project opens.
             app.click(app.one("Abrir Escena"));
             if (!QTest::qWaitFor([&] { return app.byObjectName("manipulationLayer"); }, 5000))
                 return false;
             // Selected through the store and not by a click, so the result does not depend on
             // where the turned title lies on the picture.
             app.state->editorStore().select(staged.title);
             return QTest::qWaitFor(
                 [&] { return app.byObjectName("selectionBox")->isVisible(); }, 5000);
         }},
        {"export-error",
         [&] {
             // Its photo's file is not there.
             if (!startExport("Viaje a Oaxaca")) return false;
             // sampleProject makes a record that names a photo but writes no file, so this export
             // is bound to stop with an error.
             return QTest::qWaitFor(
                 [&] { return app.state->editor()->sheets().exportDialog()->phase() == "error"; },
                 5000);
         }},
    };
    // "panel-<kind>": that tool panel open over two photo clips and a text,
    // with the panel's subject selected.
    if (state.startsWith("panel-")) {
        if (!app.openNewProject()) return 1;
        // Drops the six characters of "panel-": "panel-filter" gives "filter". The kind is not
        // checked against a list, so an unknown one is handed to setOpenPanel as it is.
        const QString kind = state.mid(6);
        std::string clip, text;
        app.state->editorStore().edit([&](ruvo::Project& p) {
            ruvo::MediaAsset photo;
            photo.id = ruvo::newId();
            photo.kind = "image";
            photo.path = "media/" + photo.id + ".jpg";
            photo.width = 1920;
            photo.height = 1080;
            // The thumbnail is a data URL, so the clips have a picture to show although no photo
            // file is written.
            photo.thumb = thumbDataUrl(QColor("#ff9a3c"), QColor("#2f6bff"));
            p.media.write().push_back({photo.id, photo});
            for (int i = 0; i < 2; ++i) {
                ruvo::MediaItem item = ruvo::createMediaItem(photo);
                // The second clip starts where the first ends, so the two touch and the first has
                // a neighbour to pass over to.
                item.start = i * item.duration;
                // Remembers the first clip, the one selected for panels that work on a clip.
                if (clip.empty()) clip = item.id;
                p.tracks[0].write().items.emplace_back(item);
            }
            ruvo::TextItem title = ruvo::createTextItem("¡Hola desde Oaxaca!", 0);
            text = title.id;
            p.tracks[1].write().items.emplace_back(title);
        });
        const bool onText = kind == "textStyle";
        // These panels belong to the whole project and are shown with nothing selected by this
        // code. Of the others, textStyle gets the text and the rest get the first clip.
        const bool none = kind == "sticker" || kind == "audio" || kind == "ratio" ||
                          kind == "canvas" || kind == "record";
        // Selected before the panel is opened, so that the panel has its subject from the start.
        if (!none) app.state->editorStore().select(onText ? text : clip);
        app.state->editor()->editing().setOpenPanel(kind);
        settle();
        QTest::qWait(300); // the filter tiles are drawn on workers
        return write(app.window, file) ? 0 : 1;
    }
    const auto step = drive.find(state);
    // An unknown state counts as a wrong argument and returns 2, though it is noticed only after
    // the application has started.
    if (step == drive.end()) {
        std::fprintf(stderr, "estado desconocido: %s\n", qPrintable(state));
        return 2;
    }
    if (!step->second()) {
        std::fprintf(stderr, "no se llegó al estado %s\n", qPrintable(state));
        return 1;
    }
    // Gives the last change time to finish its animation before the window is grabbed.
    settle();
    return write(app.window, file) ? 0 : 1;
}
