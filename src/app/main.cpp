// The program: one window over the interface, with the host services behind
// it. Only a host that cannot start stops the program; a termination signal
// saves the open project and closes the window.

#include "app_state.h"
#include "file_service.h"
#include "instance_channel.h"
#include "instance_lock.h"
#include "library_log.h"
#include "paths.h"
#include "quit_on_signal.h"
#include "quit_signals.h"
#include "run_command.h"
#include "spanish_translations.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// The files or the project folder the program was started with (by a
// file manager's "open with", say), as absolute paths; Qt has taken its own
// options by now.
std::vector<std::filesystem::path> pathsToOpen(const QStringList& arguments) {
    std::vector<std::filesystem::path> paths;
    for (const QString& argument : arguments)
        paths.emplace_back(QFile::encodeName(QFileInfo(argument).absoluteFilePath()).toStdString());
    return paths;
}

// Checked as a second start's are.
QStringList openable(const std::vector<std::filesystem::path>& paths) {
    QStringList kept;
    for (const auto& path : paths) {
        if (ruvo::host::openablePath(path)) {
            kept.append(QFile::decodeName(path.c_str()));
            continue;
        }
        std::fprintf(stderr, "Ruvo: no se puede abrir %s\n", path.c_str());
    }
    return kept;
}

} // namespace

int main(int argc, char** argv) {
    ruvo::routeLibraryLogToDebug();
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
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1Char('-')))
            return ruvo::cli::refuseUnknownOption(argument.toStdString());
    try {
        const auto paths = ruvo::host::Paths::forUser();
        const std::vector<std::filesystem::path> toOpen = pathsToOpen(arguments);
        // A program already open on this folder shows its window instead,
        // with these files; one that does not answer soon holds a stale
        // lock, taken over below.
        const auto wait = std::chrono::seconds(1);
        if (toOpen.empty() ? ruvo::host::askRunningInstanceToShow(paths.appData, wait)
                           : ruvo::host::askRunningInstanceToOpen(paths.appData, toOpen, wait))
            return 0;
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
        const auto raise = [window] {
            if (!window) return;
            std::fprintf(stderr, "Ruvo: otra ventana pidió mostrar esta\n");
            if (window->visibility() == QWindow::Minimized || !window->isVisible())
                window->showNormal();
            window->raise();
            window->requestActivate();
        };
        QObject::connect(&instances, &ruvo::host::InstanceServer::showRequested, raise);
        QObject::connect(&instances, &ruvo::host::InstanceServer::openRequested,
                         [raise, &state](const QStringList& paths) {
                             raise();
                             state.openPaths(paths);
                         });
        state.openPaths(openable(toOpen));
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no se pudo iniciar Ruvo: %s\n", error.what());
        return 1;
    }
}
