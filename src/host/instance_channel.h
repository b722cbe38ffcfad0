#pragma once

// A second start of the program on a data folder already in use brings the
// running window forward instead of failing, as desktop programs do. The
// running program listens on a local socket inside its data folder, open to
// its own user only, and answers only the one request line it expects.

#include <QLocalServer>
#include <QObject>

#include <chrono>
#include <filesystem>

namespace ruvo::host {

// The socket of the program holding appData's lock.
std::filesystem::path instanceSocketPath(const std::filesystem::path& appData);

// Listens for show requests while it lives. Make it only while holding the
// data folder's lock: a socket left by a program that was killed is removed.
class InstanceServer final : public QObject {
    Q_OBJECT
  public:
    explicit InstanceServer(const std::filesystem::path& appData, QObject* parent = nullptr);

  signals:
    void showRequested();

  private:
    void serve(class QLocalSocket* socket);

    QLocalServer m_server;
};

// Asks the program holding appData to show its window; true when it answered
// within the timeout. False when none listens (its lock is stale, or it is
// still starting).
bool askRunningInstanceToShow(const std::filesystem::path& appData,
                              std::chrono::milliseconds timeout);

} // namespace ruvo::host
