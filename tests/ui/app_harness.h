#pragma once

// The real program's window and root view over a temporary data folder (with
// a Videos folder in it, where the save dialog starts), and
// finders for controls by their accessible names, for tests that click and
// type as a user does.

#include "app_state.h"
#include "project_json.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

struct AppOptions {
    QString displayFontFile = QStringLiteral(":/fonts/Archivo_900Black.ttf");
    // Written to the data folder before the program starts.
    std::vector<ruvo::Project> projects;
    QSize windowSize = QSize(1280, 820);
    QDateTime now = QDateTime::currentDateTime();
    // Run on the data folder after the projects are written, before the
    // program starts.
    std::function<void(const std::filesystem::path&)> prepare;
};

class AppHarness {
  public:
    explicit AppHarness(AppOptions options = {})
        : m_data(std::filesystem::canonical(m_dir.path().toStdString())) {
        for (const auto& project : options.projects) {
            std::filesystem::create_directories(projectsRoot() / project.id);
            std::ofstream(projectsRoot() / project.id / "project.json")
                << ruvo::writeProjectJson(project);
        }
        std::filesystem::create_directories(videosFolder());
        if (options.prepare) options.prepare(m_data);
        ruvo::host::Paths paths;
        paths.appData = m_data;
        paths.videos = videosFolder();
        paths.cache = cacheFolder();
        ruvo::AppState::Setup setup{ruvo::host::FileService({m_data}, {m_data}), paths};
        setup.displayFontFile = std::move(options.displayFontFile);
        setup.clock = [now = options.now] { return now; };
        state = std::make_unique<ruvo::AppState>(std::move(setup));
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(state.get())}});
        engine.load(QUrl(QStringLiteral("qrc:/Ruvo/app/Main.qml")));
        window = engine.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window) return;
        if (options.windowSize != window->size()) window->resize(options.windowSize);
        window->requestActivate();
    }

    std::filesystem::path projectsRoot() const { return m_data / "projects"; }
    // Where the save dialog starts.
    std::filesystem::path videosFolder() const { return m_data / "Videos"; }
    // The program's cache, where voice takes wait.
    std::filesystem::path cacheFolder() const { return m_data / "cache"; }
    // How many project folders there are on disk.
    std::size_t projectFolders() const {
        if (!std::filesystem::exists(projectsRoot())) return 0;
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(projectsRoot()), {}));
    }

    // Every visible item whose accessible name is `name`.
    QList<QQuickItem*> named(const QString& name) const {
        QList<QQuickItem*> found;
        collect(window->contentItem(), name, found);
        return found;
    }
    QQuickItem* one(const QString& name) const {
        const auto found = named(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // The item of that object name in the visual tree, or null.
    QQuickItem* byObjectName(const QString& name) const {
        return find(window->contentItem(), name);
    }

    // Visible items of that accessible name whose object name is `objectName`.
    QQuickItem* one(const QString& name, const QString& objectName) const {
        QList<QQuickItem*> found;
        for (QQuickItem* item : named(name))
            if (item->objectName() == objectName) found.append(item);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Presses "Nuevo proyecto" and waits for the editor.
    bool openNewProject() const {
        if (!QTest::qWaitFor([&] { return one(QStringLiteral("Nuevo proyecto")); })) return false;
        click(one(QStringLiteral("Nuevo proyecto")));
        return QTest::qWaitFor([&] { return byObjectName(QStringLiteral("editorScreen")); });
    }

    // A key press and release; shortcuts only reach the active window.
    void press(Qt::Key key) const {
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the window never became active; the key may not arrive");
        QTest::keyClick(window, key);
    }

    // Types `text` into the focused item, one key event per character.
    void type(const QString& text) const {
        for (const char32_t codePoint : text.toUcs4()) {
            const QString character = QString::fromUcs4(&codePoint, 1);
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, character, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, character, Qt::NoModifier);
        }
    }

    // Positioners place their children when the window polishes them, so an
    // item is only where it will be drawn after that.
    void click(QQuickItem* item) const {
        if (QQuickTest::qIsPolishScheduled(window)) QQuickTest::qWaitForPolish(window);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    std::unique_ptr<ruvo::AppState> state;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

  private:
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
        if (!item->isVisible()) return;
        if (qmlContext(item)) {
            const QVariant accessible =
                QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read();
            if (accessible.toString() == name) found.append(item);
        }
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_data;
};
