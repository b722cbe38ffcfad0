// Every text a user or a received project supplies is drawn as plain text.
// The real program over a received project whose name, text and subtitle
// carry markup, walked through its screens, panels and sheets: rich text
// would fetch the images the markup names, from a beacon on a loopback
// server and from a file outside the program's folders.

#include "app_harness.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QQmlComponent>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <functional>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace fs = std::filesystem;

namespace {

// The interface's own strings drawn by text items of the controls' styles,
// whose format the program does not set; nothing supplied reaches them.
const QStringList kStyleTexts = {QStringLiteral("Escribe algo que se lea en 2 segundos")};

QString fixture(const char* name) {
    return QString::fromStdString((fs::path(RUVO_MEDIA_FIXTURES) / name).string());
}

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
}

void eachText(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    if (isText(item)) visit(item);
    for (QQuickItem* child : item->childItems())
        eachText(child, visit);
}

// The text items of the scene, shown or not, that would read markup, each
// as its file and its text.
QStringList richTexts(const AppHarness& app) {
    QStringList found;
    eachText(app.window->contentItem(), [&](QQuickItem* item) {
        const QString text = item->property("text").toString();
        if (item->property("textFormat").toInt() == Qt::PlainText || kStyleTexts.contains(text))
            return;
        const QQmlContext* context = qmlContext(item);
        found.append((context ? context->baseUrl().fileName() : QString()) + ": " + text);
    });
    return found;
}

// The shown text item that holds exactly `text`.
QQuickItem* shownText(const AppHarness& app, const QString& text) {
    QQuickItem* found = nullptr;
    eachText(app.window->contentItem(), [&](QQuickItem* item) {
        if (item->isVisible() && item->property("text").toString() == text) found = item;
    });
    return found;
}

// Drawn as written: as wide as its characters laid out in one line.
bool showsLiterally(QQuickItem* item) {
    const QFontMetricsF metrics(item->property("font").value<QFont>());
    const QString text = item->property("text").toString();
    return std::abs(item->implicitWidth() - metrics.horizontalAdvance(text)) < 2;
}

// Files dropped on the window as a file manager drops them.
void drop(const AppHarness& app, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint at(app.window->width() / 2, app.window->height() / 3);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.window, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.window, &dropped);
}

// Opens of one file, seen through inotify.
class FileOpens {
  public:
    explicit FileOpens(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileOpens() {
        if (m_fd >= 0) close(m_fd);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;
    bool watching() const { return m_fd >= 0; }
    // Whether the file was opened or read since the last call.
    bool touched() const {
        alignas(inotify_event) char events[4096];
        return read(m_fd, events, sizeof events) > 0;
    }

  private:
    int m_fd;
};

} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

  private:
    // The server a rich text would call, and a file outside the program's
    // folders it would read.
    struct Outside {
        QTcpServer beacon;
        QTemporaryDir elsewhere;
        QString picture = elsewhere.filePath(QStringLiteral("privada.png"));
        int requests = 0;

        bool open() {
            if (!beacon.listen(QHostAddress::LocalHost)) return false;
            QObject::connect(&beacon, &QTcpServer::newConnection, [this] { ++requests; });
            return QImage(64, 64, QImage::Format_RGB32).save(picture);
        }
        QString http() const {
            return QStringLiteral("http://127.0.0.1:%1/x.png").arg(beacon.serverPort());
        }
        // Markup naming both, as a received project would carry it.
        QString markup() const {
            return QStringLiteral("<img src=\"%1\"><img src=\"%2\">")
                .arg(http(), QUrl::fromLocalFile(picture).toString());
        }
        // A file name cannot hold a slash, but markup can spell it.
        QString markupInAFileName() const {
            QString spelled = http();
            return QStringLiteral("<img src=\"%1\">").arg(spelled.replace('/', "&#47;"));
        }
    };

    struct Received {
        ruvo::Project project;
        std::string textId;
        std::string subtitleId;
    };

    // The name, a text and a subtitle carrying the markup.
    static Received receivedProject(const QString& markup) {
        Received received{ruvo::createProject((markup + "Boda").toStdString())};
        ruvo::Project& project = received.project;
        ruvo::TextItem text = ruvo::createTextItem((markup + "Hola").toStdString(), 0);
        received.textId = text.id;
        project.tracks[1].write().items.emplace_back(std::move(text));
        ruvo::TextItem subtitle =
            ruvo::createTextItem((markup + "Gracias").toStdString(), 0, 2 * ruvo::kSecond);
        subtitle.isSubtitle = true;
        received.subtitleId = subtitle.id;
        project.tracks[ruvo::getOrCreateSubtitlesTrack(project)].write().items.emplace_back(
            std::move(subtitle));
        return received;
    }

    // Goes through the home screen, the editor with a clip dropped in and a
    // file it refuses (whose toast quotes its name), the information on the
    // clip and on the text, every panel, the text sheet and the export sheet,
    // and calls `look` at each.
    static bool visitEveryScreen(AppHarness& app, const Outside& outside, const Received& received,
                                 const std::function<bool(const QString& where)>& look) {
        const QString name = QString::fromStdString(received.project.name);
        if (!QTest::qWaitFor([&] { return app.one("Abrir " + name); })) return false;
        if (!look("la pantalla de inicio")) return false;
        app.click(app.one("Abrir " + name));
        if (!QTest::qWaitFor([&] { return app.byObjectName("editorScreen"); })) return false;

        const QString refused = outside.elsewhere.filePath(outside.markupInAFileName() + ".mp4");
        if (!QFile(refused).open(QIODevice::WriteOnly)) return false;
        auto* editor = app.state->editor();
        drop(app, {refused, fixture("clip_h264.mp4")});
        if (!QTest::qWaitFor([&] { return editor->editing().itemCount() == 3; }, 10000))
            return false;
        // On a loaded machine the refusal's toast may follow the clip.
        if (!QTest::qWaitFor(
                [&] { return app.state->toast()->text().contains(outside.markupInAFileName()); },
                10000))
            return false;
        if (!look("el editor")) return false;

        const auto& project = **app.state->editorStore().project();
        const auto main = ruvo::findMainTrack(project);
        const std::string clip = ruvo::itemId(*project.tracks[*main]->items.front());
        struct Stop {
            std::string select;
            QString panel;
        };
        std::vector<Stop> stops{{clip, {}}, {received.textId, {}}, {received.subtitleId, {}}};
        for (const char* panel :
             {"speed", "volume", "ratio", "canvas", "filter", "adjust", "effect", "anim",
              "transition", "transform", "audio", "sticker", "record", "captions"})
            stops.push_back({clip, QString::fromLatin1(panel)});
        stops.push_back({received.textId, QStringLiteral("textStyle")});
        for (const Stop& stop : stops) {
            editor->editing().select(QString::fromStdString(stop.select));
            editor->editing().setOpenPanel(stop.panel);
            if (!QTest::qWaitFor([&] { return editor->editing().openPanel() == stop.panel; }))
                return false;
            QQuickTest::qWaitForPolish(app.window);
            if (!look(stop.panel.isEmpty() ? "la información" : stop.panel)) return false;
        }
        editor->editing().setOpenPanel({});

        editor->sheets().editText(QString::fromStdString(received.textId));
        if (!QTest::qWaitFor([&] { return editor->sheets().textEntryOpen(); })) return false;
        if (!look("la hoja del texto")) return false;
        editor->sheets().closeTextEntry();

        app.click(app.byObjectName("openExport"));
        if (!QTest::qWaitFor([&] { return app.one("Guardar video", "sheetPanel"); })) return false;
        return look("la hoja de exportar");
    }

  private slots:
    void everyTextIsPlainButTheStylesOwn() {
        Outside outside;
        QVERIFY(outside.open());
        const Received received = receivedProject(outside.markup());
        AppHarness app({.projects = {received.project}});
        QStringList rich;
        QVERIFY(visitEveryScreen(app, outside, received, [&](const QString& where) {
            for (const QString& text : richTexts(app))
                rich.append(where + " · " + text);
            return true;
        }));
        rich.removeDuplicates();
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join('\n')));
    }

    // Each screen is looked at once a rich text made here has called a
    // server of its own: any of the program's would have called by then.
    void markupFromAReceivedProjectReachesNothing() {
        Outside outside;
        QVERIFY(outside.open());
        FileOpens opens(outside.picture);
        QVERIFY(opens.watching());
        QTcpServer witness;
        QVERIFY(witness.listen(QHostAddress::LocalHost));
        int called = 0;
        connect(&witness, &QTcpServer::newConnection, this, [&] { ++called; });
        const Received received = receivedProject(outside.markup());
        AppHarness app({.projects = {received.project}});
        const QString name = QString::fromStdString(received.project.name);
        QStringList reached;
        int seen = 0;
        QVERIFY(visitEveryScreen(app, outside, received, [&](const QString& where) {
            QQmlComponent component(&app.engine);
            component.setData(
                QStringLiteral(
                    "import QtQuick\nText { text: '<img src=\"http://127.0.0.1:%1/%2.png\">' }")
                    .arg(witness.serverPort())
                    .arg(called)
                    .toUtf8(),
                {});
            const int before = called;
            const std::unique_ptr<QObject> rich(component.create());
            if (!rich || !QTest::qWaitFor([&] { return called > before; }, 15000)) return false;
            if (std::exchange(seen, outside.requests) != outside.requests)
                reached.append(where + " · la red");
            if (opens.touched()) reached.append(where + " · el archivo");
            if (QQuickItem* shown = shownText(app, name); shown && !showsLiterally(shown))
                reached.append(where + " · el nombre");
            return true;
        }));
        QVERIFY2(reached.isEmpty(), qPrintable(reached.join('\n')));
        QVERIFY(shownText(app, name)); // the editor's title
    }
};

QTEST_MAIN(PlainTextTest)
#include "test_plain_text.moc"
