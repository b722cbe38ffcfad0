#pragma once

// The real program's window and root view over a temporary data folder, and
// finders for controls by their accessible names, for tests that click and
// type as a user does.

#include "app_state.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

class AppHarness {
  public:
    explicit AppHarness(QString displayFontFile = QStringLiteral(":/fonts/Archivo_900Black.ttf"))
        : m_data(std::filesystem::canonical(m_dir.path().toStdString())) {
        ruvo::AppState::Setup setup{ruvo::host::FileService({m_data}, {m_data}), m_data};
        setup.displayFontFile = std::move(displayFontFile);
        state = std::make_unique<ruvo::AppState>(std::move(setup));
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(state.get())}});
        engine.load(QUrl(QStringLiteral("qrc:/Ruvo/app/Main.qml")));
        window = engine.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }

    std::filesystem::path projectsRoot() const { return m_data / "projects"; }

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

    void click(QQuickItem* item) const {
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
