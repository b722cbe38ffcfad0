#pragma once

// The real program run with arguments over a data folder of its own, and
// what it printed.

#include "temp_folder.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <string>

struct ProgramRun {
    int code = -1;
    std::string out;
    std::string err;
};

// XDG folders under `home`, so no run reaches the user's own data. The
// event loop runs meanwhile, so servers of this process answer the program.
inline ProgramRun runProgram(const std::filesystem::path& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home / "data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(home / "cache"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home / "config"));
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&] { process.kill(); });
    process.start(QStringLiteral(RUVO_PROGRAM), arguments);
    if (process.state() != QProcess::NotRunning) loop.exec();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

inline QString fixturePath(const char* name) {
    return QStringLiteral(RUVO_MEDIA_FIXTURES "/") + QString::fromLatin1(name);
}
