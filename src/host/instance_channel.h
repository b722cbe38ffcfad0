#pragma once

// A second start of the program on a data folder already in use brings the
// running window forward instead of failing, as desktop programs do, and
// hands it the files or the project folder it was started with. The running
// program listens on a local socket inside its data folder, open to its own
// user only, and answers only the requests it expects: a show line, or an
// open line followed by paths, each ended by a NUL byte, and one more NUL.
// A path is only ever a name to check and open, never read as a command.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

namespace ruvo::host {

// The socket of the program holding appData's lock.
std::filesystem::path instanceSocketPath(const std::filesystem::path& appData);

// Listens for show requests while it lives, and goes on listening through a
// shortage of file descriptors: a connection that cannot be accepted for
// want of one waits in the socket's queue while accepting pauses, and is
// taken once a retry finds a descriptor free. Make it only while holding
// the data folder's lock: a socket left by a program that was killed is
// removed. Interface thread only.
class InstanceServer final : public QObject {
    Q_OBJECT
  public:
    // How long accepting pauses after running out of descriptors.
    static constexpr std::chrono::milliseconds kRetry{200};
    // The most an open request may carry.
    static constexpr qsizetype kMaxPaths = 256;
    static constexpr qsizetype kMaxRequestBytes = 1 << 20;

    // Throws HostError naming the socket when it cannot listen.
    explicit InstanceServer(const std::filesystem::path& appData, QObject* parent = nullptr);
    // Stops listening and removes the socket.
    ~InstanceServer() override;

  signals:
    void showRequested();
    // The absolute paths of an open request that name a regular readable
    // file or a folder holding one called project.json, in the order given;
    // the others are dropped and logged. The window shows itself too.
    void openRequested(const QStringList& paths);

  private:
    void acceptPending();
    void serve(QLocalSocket* socket);
    // Whether `request` is complete, answering it then.
    bool answer(QLocalSocket* socket, const QByteArray& request);

    std::filesystem::path m_path;
    int m_listener = -1;
    QSocketNotifier* m_readable = nullptr; // a child
    QTimer m_retry;
    bool m_starved = false; // logged once per shortage
};

// Asks the program holding appData to show its window; true when it answered
// within the timeout. False when none listens (its lock is stale, or it is
// still starting).
bool askRunningInstanceToShow(const std::filesystem::path& appData,
                              std::chrono::milliseconds timeout);
// The same, handing it absolute paths to open.
bool askRunningInstanceToOpen(const std::filesystem::path& appData,
                              const std::vector<std::filesystem::path>& paths,
                              std::chrono::milliseconds timeout);

// Whether the running program would open the path: a regular file it can
// read, or a folder holding one called project.json.
bool openablePath(const std::filesystem::path& path);

} // namespace ruvo::host
