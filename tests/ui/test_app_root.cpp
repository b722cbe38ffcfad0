/*
 * Runs the whole application from the home screen into the editor and back, and checks what stays
 * on disk. A project gets its folder when it is created; leaving the editor either saves it,
 * removes it if nothing was edited, or stays put when saving fails. The tests press the visible
 * buttons by their accessible names and read the store and the project folder for the outcome.
 * Since the interface appears after the font request settles and screens change later than the
 * click, most lookups are awaited.
 */
#include "app_harness.h"
#include "factories.h"
#include "project_json.h"

#include <QtQml/qqmlextensionplugin.h>

#include <fstream>
#include <iterator>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

// Reads the document straight from disk, past the application's own state, so a test sees what was
// really written.
ruvo::Project readDocument(const fs::path& file) {
    std::ifstream in(file);
    return ruvo::readProjectJson(std::string(std::istreambuf_iterator<char>(in), {}));
}

} // namespace

class AppRootTest : public QObject {
    Q_OBJECT

  private:
    // Writes a text in the text entry sheet and confirms it.
    static void addText(AppHarness& app, const QString& text) {
        // Counted first, so the helper also works on a project that already has items.
        const int before = app.state->editor()->editing().itemCount();
        // A new text is selected, and the text tool shows without a selection.
        if (QQuickItem* back = app.one("Quitar selección")) app.click(back);
        [&] { QTRY_VERIFY(app.one("Texto", "tool.text")); }();
        app.click(app.one("Texto", "tool.text"));
        QTRY_VERIFY(app.one("Texto", "textEntryField"));
        // Keys go to the item with the focus; typing before the field has it would lose letters.
        QTRY_VERIFY(app.one("Texto", "textEntryField")->hasActiveFocus());
        app.type(text);
        app.click(app.one("Listo"));
        QTRY_COMPARE(app.state->editor()->editing().itemCount(), before + 1);
        // Confirming has to close the sheet as well as add the text.
        QVERIFY(!app.one("Texto", "textEntryField"));
    }

  private slots:
    void opensOneWindowAndWaitsForTheDisplayFont() {
        AppHarness app;
        QVERIFY(app.window);
        QCOMPARE(app.window->objectName(), QStringLiteral("main"));
        QCOMPARE(app.window->title(), QStringLiteral("Ruvo"));
        QCOMPARE(app.window->size(), QSize(1280, 820));
        QCOMPARE(app.window->minimumSize(), QSize(380, 640));
        QCOMPARE(app.window->color(), QColor(QStringLiteral("#06080e")));
        QCOMPARE(app.engine.rootObjects().size(), 1);
        // The request settles on a later turn of the event loop; until then
        // nothing but the background is there.
        QVERIFY(!app.state->displayFont()->settled());
        QVERIFY(!app.byObjectName("appRoot"));
        QTRY_VERIFY(app.byObjectName("appRoot"));
        QVERIFY(app.state->displayFont()->loaded());
        QVERIFY(app.byObjectName("homeScreen"));
        QVERIFY(!app.byObjectName("editorScreen"));
        QVERIFY(app.byObjectName("toastView"));
    }

    void aFailedFontStillShowsTheInterface() {
        // A resource path that does not exist makes the request fail. It still settles, which is
        // what the interface waits for.
        AppHarness app({.displayFontFile = QStringLiteral(":/fonts/missing.ttf")});
        QTRY_VERIFY(app.byObjectName("appRoot"));
        QVERIFY(!app.state->displayFont()->loaded());
        QVERIFY(app.one("Nuevo proyecto"));
    }

    void anUntouchedNewProjectLeavesNothingBehind() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QCOMPARE(app.projectFolders(), std::size_t(1)); // saved before it opened
        QVERIFY(!app.byObjectName("homeScreen"));
        QVERIFY(app.state->editorStore().past().empty());

        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.byObjectName("homeScreen"));
        QVERIFY(!app.byObjectName("editorScreen"));
        // Leaving removes the folder that was written on opening, since nothing was edited.
        QCOMPARE(app.projectFolders(), std::size_t(0));
        QVERIFY(!app.state->editorStore().project());
    }

    void anEditedProjectIsSavedAndReopensWithACleanState() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        addText(app, "Hola");
        // Playhead and selection are moved off their defaults, otherwise the checks after
        // reopening would pass without any reset. The selected id need not belong to an item.
        app.state->editorStore().setPlayhead(4e6);
        app.state->editorStore().select(std::string("x"));
        // Taken now, because the store holds no project once the editor is closed.
        const auto id = (*app.state->editorStore().project())->id;
        const QString name = app.state->editor()->editing().projectName();
        QVERIFY(name.startsWith("Video "));

        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.byObjectName("homeScreen"));
        const auto saved = readDocument(app.projectsRoot() / id / "project.json");
        // Track 1 is where the added text lands.
        QCOMPARE(saved.tracks[1]->items.size(), std::size_t(1));

        QTRY_VERIFY(app.one(name)); // the list was loaded again
        app.click(app.one(name));
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        auto& store = app.state->editorStore();
        QVERIFY(store.past().empty());
        QVERIFY(store.future().empty());
        QCOMPARE(store.playhead(), 0.0);
        QVERIFY(!store.selectedId());
        QCOMPARE(app.state->editor()->editing().itemCount(), 1);
    }

    void aFailedSaveOnLeavingKeepsTheEditorOpen() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        addText(app, "Hola");
        const auto id = (*app.state->editorStore().project())->id;
        // A folder where the document must go.
        const fs::path document = app.projectsRoot() / id / "project.json";
        // A directory with something in it cannot be opened for writing, nor can a file be renamed
        // over it, so the save fails whichever way it goes about it.
        fs::remove(document);
        fs::create_directories(document / "x");

        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.state->toast()->visible());
        QCOMPARE(app.state->toast()->kind(), ruvo::Toast::Kind::Error);
        QVERIFY(app.state->toast()->text().startsWith("No pudimos guardar el proyecto: "));
        QVERIFY(app.byObjectName("editorScreen"));
        // The project must still be in the store, or the edits would be lost with the failed save.
        QVERIFY(app.state->editorStore().project());

        // With the obstacle gone the same button works, so the first failure has not left the
        // editor stuck.
        fs::remove_all(document);
        app.click(app.one("Cerrar y volver a mis videos"));
        QTRY_VERIFY(app.byObjectName("homeScreen"));
    }
};

QTEST_MAIN(AppRootTest)
#include "test_app_root.moc"
