#include "app_harness.h"
#include "sample_projects.h"

#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>

#include <iterator>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void theEmptyStateAndAQuickFormat() {
        AppHarness app;
        QTRY_VERIFY(app.byObjectName("emptyState") && app.byObjectName("emptyState")->isVisible());
        QVERIFY(!app.byObjectName("projectCount")->isVisible());
        QVERIFY(app.one("Ruvo"));
        QVERIFY(app.one("Empezar con un formato"));
        QVERIFY(app.one("Vertical") && app.one("Cuadrado"));

        app.click(app.one("Horizontal"));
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
        QCOMPARE(app.projectFolders(), std::size_t(1));
    }

    void whileBusyTheCreateButtonsWaitAndSaySo() {
        AppHarness app;
        QTRY_VERIFY(app.one("Nuevo proyecto"));
        QStringList titles;
        bool formatsDisabled = false;
        // Looked at the moment busy begins, before the save can reply.
        connect(app.state->home(), &ruvo::HomeController::busyChanged, this, [&] {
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
        const QDateTime now = QDateTime::currentDateTime();
        const std::string thumb = thumbDataUrl(Qt::red, Qt::blue);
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

        QQuickItem* card = app.one("Abrir Viaje")->parentItem();
        const auto texts = [](QQuickItem* root) {
            QStringList found;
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
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready

        QQuickItem* plain = app.one("Abrir Sin fotos")->parentItem();
        QVERIFY(texts(plain).contains("9:16"));
        QVERIFY(texts(plain).contains("0:00"));
        QVERIFY(texts(plain).contains("hace 3 min"));

        app.click(app.one("Sin fotos"));
        QTRY_VERIFY(app.byObjectName("editorScreen"));
        QCOMPARE(app.state->editor()->editing().projectName(), "Sin fotos");
    }

    // A received project's thumbs are addresses of the sender's choosing: a
    // beacon on a server and a file outside the program's folders.
    void receivedThumbsReachNeitherTheNetworkNorOtherFiles() {
        QTcpServer beacon;
        QVERIFY(beacon.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&beacon, &QTcpServer::newConnection, this, [&] { ++requests; });
        QTemporaryDir elsewhere;
        const QString privateFile = elsewhere.filePath(QStringLiteral("privada.png"));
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
        QTRY_VERIFY(app.one("Borrar Uno", ""));
        app.click(app.one("Borrar Uno", ""));
        QTRY_VERIFY(app.one("Borrar Uno", "deleteConfirmation"));

        app.click(app.one("Borrar Dos", ""));
        QTRY_VERIFY(app.one("Borrar Dos", "deleteConfirmation"));
        QVERIFY(!app.one("Borrar Uno", "deleteConfirmation"));

        app.click(app.one("No"));
        QTRY_VERIFY(!app.one("Borrar Dos", "deleteConfirmation"));
        QCOMPARE(app.projectFolders(), std::size_t(2));

        app.click(app.one("Borrar Uno", ""));
        QTRY_VERIFY(app.one("Borrar"));
        app.click(app.one("Borrar"));
        QTRY_VERIFY(!app.one("Abrir Uno"));
        QVERIFY(app.one("Abrir Dos"));
        QCOMPARE(app.projectFolders(), std::size_t(1));
        QVERIFY(app.state->toast()->visible());
        QCOMPARE(app.state->toast()->text(), "Video borrado");
        QCOMPARE(textOf(app.byObjectName("projectCount")->childItems().first()), "1");
    }
};

QTEST_MAIN(HomeScreenTest)
#include "test_home_screen.moc"
