/*
 * Runs the whole application window through AppHarness and uses the home screen as a person would,
 * finding items by their names and clicking them. Each test builds its own harness, seeded with
 * sample projects and often a chosen clock, then compares what is visible with the application's
 * state and the files on disk. Loading, saving and screen changes finish through the event loop,
 * so their results are awaited with the QTRY macros, while plain checks cover what must already
 * hold at that point.
 */
#include "app_harness.h"
#include "item_time.h"
#include "sample_projects.h"

#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>

#include <iterator>

// A statically linked QML plugin is left out of the program unless something refers to it; this
// macro makes that reference. It has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

// A missing item gives an empty string, so a comparison fails with a readable message instead of
// crashing on null.
QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

// The texts of the visible Text items under root.
QStringList textsUnder(QQuickItem* root) {
    QStringList found;
    // An invisible item ends the walk for its whole branch, so texts in a closed sheet are not
    // reported.
    if (!root || !root->isVisible()) return found;
    const QString text = root->property("text").toString();
    // Other controls can have a "text" property too. Keeping to QQuickText counts what is drawn
    // and avoids listing a button's label twice.
    if (root->inherits("QQuickText") && !text.isEmpty()) found.append(text);
    for (QQuickItem* child : root->childItems())
        found += textsUnder(child);
    return found;
}

} // namespace

// Qt Test runs each private slot as a test of its own, so a new slot is picked up without being
// registered.
class HomeScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void theEmptyStateAndAQuickFormat() {
        AppHarness app;
        // The item may not exist yet on the first tries, so the lookup is tested for null before
        // its visibility is read.
        QTRY_VERIFY(app.byObjectName("emptyState") && app.byObjectName("emptyState")->isVisible());
        QVERIFY(!app.byObjectName("projectCount")->isVisible());
        QVERIFY(app.one("Ruvo"));
        QVERIFY(app.one("Empezar con un formato"));
        QVERIFY(app.one("Vertical") && app.one("Cuadrado"));

        app.click(app.one("Horizontal"));
        // The editor shows up only once creation has finished, so the store holds the new project
        // and its folder is on disk when the lines below look.
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        const auto& project = **app.state->editorStore().project();
        QCOMPARE(project.canvas.width, 1920);
        QCOMPARE(project.canvas.height, 1080);
        QCOMPARE(app.projectFolders(), std::size_t(1));
    }

    void newProjectPressedTwiceQuicklyCreatesOne() {
        AppHarness app;
        QTRY_VERIFY(app.one("Nuevo proyecto"));
        QQuickItem* hero = app.one("Nuevo proyecto");
        // Two presses with no turn of the event loop between them.
        const QPoint centre =
            hero->mapToScene(QPointF(hero->width() / 2, hero->height() / 2)).toPoint();
        QTest::mouseClick(app.window, Qt::LeftButton, {}, centre);
        QTest::mouseClick(app.window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        QTest::qWait(200); // room for a second creation to land, if one had started
        // Counted on disk because a second project could be written without any sign of it in the
        // editor that is already open.
        QCOMPARE(app.projectFolders(), std::size_t(1));
    }

    void whileBusyTheCreateButtonsWaitAndSaySo() {
        AppHarness app;
        QTRY_VERIFY(app.one("Nuevo proyecto"));
        QStringList titles;
        bool formatsDisabled = false;
        // Looked at the moment busy begins, before the save can reply.
        connect(app.state->home(), &ruvo::HomeController::busyChanged, this, [&] {
            // The signal fires again when busy ends. Skipping that one leaves a single title in
            // the list, so the comparison below also shows that busy began just once.
            if (!app.state->home()->busy()) return;
            titles.append(textOf(app.byObjectName("heroTitle")));
            formatsDisabled = !app.one("Vertical")->isEnabled();
        });
        app.click(app.one("Nuevo proyecto"));
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        QCOMPARE(titles, QStringList{QStringLiteral("Preparando…")});
        QVERIFY(formatsDisabled);
    }

    void cardsShowPreviewFormatLengthAndAge() {
        // The same moment dates the samples and sets the application's clock, so "120 minutes ago"
        // reads "hace 2 h" however long the window takes to load.
        const QDateTime now = QDateTime::currentDateTime();
        const std::string thumb = thumbDataUrl(Qt::red, Qt::blue);
        // "Viaje" has a first media record without a thumb, so its preview must come from the
        // second. "Sin fotos" leaves out aspect and length to show the defaults, 9:16 and 0:00.
        AppHarness app(
            {.projects = {sampleProject({.name = "Viaje",
                                         .aspect = "16:9",
                                         .minutesAgo = 120,
                                         .seconds = 75,
                                         .thumbs = {std::nullopt, thumb}},
                                        now),
                          sampleProject(
                              {.name = "Sin fotos", .minutesAgo = 3, .thumbs = {std::nullopt}},
                              now)},
             .now = now});
        QTRY_VERIFY(app.one("Abrir Viaje"));
        QCOMPARE(textOf(app.byObjectName("projectCount")->childItems().first()), "2");
        QVERIFY(!app.byObjectName("emptyState")->isVisible());

        // The button named "Abrir Viaje" is a child of the card, so its parent covers the texts
        // and the picture as well.
        QQuickItem* card = app.one("Abrir Viaje")->parentItem();
        const auto texts = [](QQuickItem* root) {
            QStringList found;
            // Held in a std::function because the lambda calls itself, which it can't do through
            // an `auto` variable.
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible()) return;
                const QString text = item->property("text").toString();
                if (item->inherits("QQuickText") && !text.isEmpty()) found.append(text);
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(root);
            return found;
        };
        const QStringList shown = texts(card);
        QVERIFY2(shown.contains("16:9"), qPrintable(shown.join('|')));
        QVERIFY2(shown.contains("1:15"), qPrintable(shown.join('|')));
        QVERIFY2(shown.contains("hace 2 h"), qPrintable(shown.join('|')));
        QQuickItem* image = nullptr;
        std::function<void(QQuickItem*)> findThumb = [&](QQuickItem* item) {
            if (item->objectName() == "cardThumb") image = item;
            for (QQuickItem* child : item->childItems())
                findThumb(child);
        };
        findThumb(card);
        QVERIFY(image && image->isVisible());
        QCOMPARE(image->property("source").toUrl().toString().toStdString(), thumb);
        // Setting the source only starts the loading, so the ready status is awaited. It also
        // shows that the data URL really decodes to a picture.
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready

        QQuickItem* plain = app.one("Abrir Sin fotos")->parentItem();
        QVERIFY(texts(plain).contains("9:16"));
        QVERIFY(texts(plain).contains("0:00"));
        QVERIFY(texts(plain).contains("hace 3 min"));

        app.click(app.one("Sin fotos"));
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        // Checks that the click opened this card's project, not merely that some editor appeared.
        QCOMPARE(app.state->editor()->editing().projectName(), "Sin fotos");
    }

    // A received project's thumbs are addresses of the sender's choosing: a
    // beacon on a server and a file outside the program's folders.
    void receivedThumbsReachNeitherTheNetworkNorOtherFiles() {
        QTcpServer beacon;
        // With no port given the system picks a free one, so the address is built further down
        // from serverPort().
        QVERIFY(beacon.listen(QHostAddress::LocalHost));
        int requests = 0;
        // Counts connections, not complete requests, so even an attempt that never asks for the
        // picture would show.
        connect(&beacon, &QTcpServer::newConnection, this, [&] { ++requests; });
        QTemporaryDir elsewhere;
        const QString privateFile = elsewhere.filePath(QStringLiteral("privada.png"));
        // A real, readable picture: if the card took the address, it would have something to
        // display, so a blank preview can't be put down to a broken file.
        QImage(8, 8, QImage::Format_RGB32).save(privateFile);
        const std::string http =
            "http://127.0.0.1:" + std::to_string(beacon.serverPort()) + "/beacon.jpg";
        const std::string file = QUrl::fromLocalFile(privateFile).toString().toStdString();
        const QDateTime now = QDateTime::currentDateTime();
        AppHarness app({.projects = {sampleProject({.name = "Faro", .thumbs = {http}}, now),
                                     sampleProject({.name = "Archivo", .thumbs = {file}}, now)},
                        .now = now});
        QTRY_VERIFY(app.one("Abrir Faro") && app.one("Abrir Archivo"));
        // Long enough for an image element to have connected.
        QTest::qWait(1000);
        QCOMPARE(requests, 0);
        for (const char* name : {"Abrir Faro", "Abrir Archivo"}) {
            QQuickItem* image = nullptr;
            std::function<void(QQuickItem*)> findThumb = [&](QQuickItem* item) {
                if (item->objectName() == "cardThumb") image = item;
                for (QQuickItem* child : item->childItems())
                    findThumb(child);
            };
            findThumb(app.one(name)->parentItem());
            // The picture element must be found even though it is hidden, or a renamed object
            // would let the checks below pass over nothing. This is why the walk, unlike
            // textsUnder(), doesn't stop at invisible items.
            QVERIFY(image);
            QVERIFY2(!image->isVisible(), name);
            QVERIFY2(image->property("source").toUrl().isEmpty(), name);
        }
    }

    void theSecondConfirmationClosesTheFirstAndDeletingSaysSo() {
        const QDateTime now = QDateTime::currentDateTime();
        AppHarness app({.projects = {sampleProject({.name = "Uno", .minutesAgo = 1}, now),
                                     sampleProject({.name = "Dos", .minutesAgo = 2}, now)},
                        .now = now});
        // The card's button and the question it opens share the name "Borrar Uno". The second
        // argument tells them apart: empty for the button, "deleteConfirmation" for the question.
        QTRY_VERIFY(app.one("Borrar Uno", ""));
        app.click(app.one("Borrar Uno", ""));
        QTRY_VERIFY(app.one("Borrar Uno", "deleteConfirmation"));

        app.click(app.one("Borrar Dos", ""));
        QTRY_VERIFY(app.one("Borrar Dos", "deleteConfirmation"));
        // No retry here: once the second question is visible the first must be gone already,
        // because the controller holds one pending id at a time.
        QVERIFY(!app.one("Borrar Uno", "deleteConfirmation"));

        app.click(app.one("No"));
        QTRY_VERIFY(!app.one("Borrar Dos", "deleteConfirmation"));
        // Answering "No" must leave both folders on disk.
        QCOMPARE(app.projectFolders(), std::size_t(2));

        app.click(app.one("Borrar Uno", ""));
        QTRY_VERIFY(app.one("Borrar"));
        app.click(app.one("Borrar"));
        // The card goes away when the list has been read again after the deletion, so the folder,
        // the toast and the count can be checked straight after this wait.
        QTRY_VERIFY(!app.one("Abrir Uno"));
        QVERIFY(app.one("Abrir Dos"));
        QCOMPARE(app.projectFolders(), std::size_t(1));
        QVERIFY(app.state->toast()->visible());
        QCOMPARE(app.state->toast()->text(), "Video borrado");
        QCOMPARE(textOf(app.byObjectName("projectCount")->childItems().first()), "1");
    }

    // Two versions written beside a project; the card's menu lists them with
    // their time, length and still, and "Restaurar" makes the chosen one the
    // project after keeping the current document, which the list then
    // offers in turn.
    void aVersionIsRestoredFromTheCardMenuAndTheRestoreCanBeUndone() {
        // A fixed date instead of the current one, so that the version from 4 March reads "ayer
        // 18:40" whenever the test runs.
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
        const std::string still = thumbDataUrl(Qt::green, Qt::black);
        const ruvo::Project current = sampleProject({.name = "Viaje", .seconds = 75}, now);
        AppHarness app({.projects = {current}, .now = now});
        const fs::path folder = app.projectsRoot() / current.id;
        const auto keepVersion = [&](const QDateTime& at, double seconds,
                                     std::optional<std::string> thumb) {
            ruvo::Project version = sampleProject(
                {.name = "Viaje", .seconds = seconds, .thumbs = {std::nullopt, thumb}}, now);
            // A version is another state of the same project, so it takes that project's id in
            // place of the one the sample came with.
            version.id = current.id;
            fs::create_directories(folder / "versions");
            // The file's name is its time in milliseconds since the epoch, and that is where the
            // label in the list comes from. The temporary stream closes at the end of the
            // statement, so the file is complete before the menu is opened.
            std::ofstream(folder / "versions" / (std::to_string(at.toMSecsSinceEpoch()) + ".json"))
                << ruvo::writeProjectJson(version);
        };
        // The three documents differ in length, 75, 30 and 10 seconds, so a length is enough to
        // tell which one is listed or restored.
        keepVersion(now.addSecs(-12 * 60), 30, still);
        keepVersion(QDateTime(QDate(2026, 3, 4), QTime(18, 40)), 10, std::nullopt);

        QTRY_VERIFY(app.one("Opciones de Viaje", ""));
        app.click(app.one("Opciones de Viaje", ""));
        QTRY_VERIFY(app.one("Opciones de Viaje", "cardMenu"));
        app.click(app.one("Versiones anteriores"));
        QTRY_VERIFY(app.one("hace 12 min, 0:30"));
        // Choosing the entry must close the menu before the sheet shows its list.
        QVERIFY(!app.one("Opciones de Viaje", "cardMenu"));
        QVERIFY(app.one("ayer 18:40, 0:10"));
        // Nothing is chosen yet, so there is nothing to restore. Choosing a version below is what
        // enables the button.
        QVERIFY(!app.one("Restaurar")->isEnabled());
        QQuickItem* newest = app.one("hace 12 min, 0:30");
        QQuickItem* image = nullptr;
        std::function<void(QQuickItem*)> findStill = [&](QQuickItem* item) {
            if (item->objectName() == "versionStill") image = item;
            for (QQuickItem* child : item->childItems())
                findStill(child);
        };
        findStill(newest);
        // Only this version was written with a still, and its source must be that very data URL.
        QVERIFY(image && image->isVisible());
        QCOMPARE(image->property("source").toUrl().toString().toStdString(), still);

        app.click(app.one("ayer 18:40, 0:10"));
        QTRY_VERIFY(app.one("Restaurar")->isEnabled());
        app.click(app.one("Restaurar"));
        QTRY_COMPARE(app.state->toast()->text(), "Versión restaurada");
        QTRY_VERIFY(!app.byObjectName("versionsSheet")->isVisible());
        // Reads the file anew on each call, since the test looks at it after both restores.
        const auto onDisk = [&] {
            std::ifstream in(folder / "project.json");
            return ruvo::readProjectJson(std::string{std::istreambuf_iterator<char>(in), {}});
        };
        QCOMPARE(ruvo::projectDuration(onDisk()), 10 * ruvo::kSecond);
        // The card changes only after the list is loaded again, so its new length is awaited,
        // while the file is already in place.
        QTRY_VERIFY(textsUnder(app.one("Abrir Viaje")).contains("0:10"));

        // The document it replaced is the newest version now.
        app.click(app.one("Opciones de Viaje", ""));
        QTRY_VERIFY(app.one("Versiones anteriores"));
        app.click(app.one("Versiones anteriores"));
        // The clock still stands at the same `now`, so the document kept a moment ago has an age
        // of zero. Its 1:15 is the original's 75 seconds.
        QTRY_VERIFY(app.one("justo ahora, 1:15"));
        app.click(app.one("justo ahora, 1:15"));
        QTRY_VERIFY(app.one("Restaurar")->isEnabled());
        app.click(app.one("Restaurar"));
        QTRY_VERIFY(!app.byObjectName("versionsSheet")->isVisible());
        // Back at the starting length: restoring the kept document has undone the first restore.
        QCOMPARE(ruvo::projectDuration(onDisk()), 75 * ruvo::kSecond);
    }

    void escapeClosesTheVersionsSheetAndAProjectWithoutVersionsSaysSo() {
        const QDateTime now = QDateTime::currentDateTime();
        AppHarness app({.projects = {sampleProject({.name = "Nuevo"}, now)}, .now = now});
        QTRY_VERIFY(app.one("Opciones de Nuevo", ""));
        app.click(app.one("Opciones de Nuevo", ""));
        QTRY_VERIFY(app.one("Versiones anteriores"));
        app.click(app.one("Versiones anteriores"));
        // Waits for the message itself, because the sheet can be visible before the search for
        // versions has ended.
        QTRY_VERIFY(textsUnder(app.byObjectName("versionsSheet"))
                        .contains("Todavía no hay versiones de este proyecto."));
        app.press(Qt::Key_Escape);
        QTRY_VERIFY(!app.byObjectName("versionsSheet")->isVisible());
    }

    // Opening a project keeps the document it was opened with.
    void openingAProjectKeepsItAsAVersion() {
        const QDateTime now = QDateTime::currentDateTime();
        // The 4 seconds give the document some content, so the comparison at the end covers more
        // than an empty project.
        const ruvo::Project project = sampleProject({.name = "Abierto", .seconds = 4}, now);
        AppHarness app({.projects = {project}, .now = now});
        QTRY_VERIFY(app.one("Abrir Abierto"));
        app.click(app.one("Abrir Abierto"));
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        const fs::path versions = app.projectsRoot() / project.id / "versions";
        // The folder is made before the file in it, so both are awaited; taking the first entry of
        // an empty folder would fail.
        QTRY_VERIFY(fs::exists(versions) && !fs::is_empty(versions));
        const fs::path kept = fs::directory_iterator(versions)->path();
        // Named after the harness clock's time in milliseconds, the same scheme by which the sheet
        // dates its entries.
        QCOMPARE(kept.filename().string(), std::to_string(now.toMSecsSinceEpoch()) + ".json");
        std::ifstream in(kept);
        // Compares whole documents: what is kept must equal the project as it was before the
        // editor had it.
        QCOMPARE(ruvo::readProjectJson(std::string{std::istreambuf_iterator<char>(in), {}}),
                 project);
    }
};

// Supplies main() with a GUI application and runs the slots. The .moc include below is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(HomeScreenTest)
#include "test_home_screen.moc"
