// The program: one window over the interface, with the host services behind
// it. Only a host that cannot start stops the program; a termination signal
// saves the open project and closes the window.

#include "app_state.h"
#include "file_service.h"
#include "instance_channel.h"
#include "instance_lock.h"
#include "paths.h"
#include "quit_on_signal.h"
#include "quit_signals.h"
#include "run_command.h"
#include "spanish_translations.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

int main(int argc, char** argv) {
    if (const auto code = ruvo::cli::runSubcommand(argc, argv)) return *code;
    // Widgets, for the native save dialog.
    QApplication application(argc, argv);
    ruvo::host::setApplicationIdentity();
    // The task switcher matches the window to the menu entry by this name,
    // and shows the installed theme icon, or the program's own copy.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.ruvo.Ruvo"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.ruvo.Ruvo"), QIcon(QStringLiteral(":/app/ruvo.svg"))));
    ruvo::installSpanishTranslations(application);
    try {
        const auto paths = ruvo::host::Paths::forUser();
        // A program already open on this folder shows its window instead; one
        // that does not answer soon holds a stale lock, taken over below.
        if (ruvo::host::askRunningInstanceToShow(paths.appData, std::chrono::seconds(1))) return 0;
        const auto lock = ruvo::host::lockDataFolder(paths.appData);
        ruvo::AppState state({ruvo::host::FileService::forUser(paths), paths});
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&state)}});
        engine.load(QUrl(QStringLiteral("qrc:/Ruvo/app/Main.qml")));
        if (engine.rootObjects().isEmpty())
            throw std::runtime_error("la ventana no se pudo cargar");
        auto* window = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
        ruvo::host::QuitSignals quitSignals;
        if (window) ruvo::closeOnQuitSignals(quitSignals, state, *window);
        ruvo::host::InstanceServer instances(paths.appData);
        QObject::connect(&instances, &ruvo::host::InstanceServer::showRequested, [window] {
            if (!window) return;
            std::fprintf(stderr, "Ruvo: otra ventana pidió mostrar esta\n");
            if (window->visibility() == QWindow::Minimized || !window->isVisible())
                window->showNormal();
            window->raise();
            window->requestActivate();
        });
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no se pudo iniciar Ruvo: %s\n", error.what());
        return 1;
    }
}
