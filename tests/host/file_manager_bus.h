#pragma once

// A session bus of the test's own (a real dbus-daemon), where a stand-in
// for the desktop's file manager answers the freedesktop FileManager1
// ShowItems call and notes what it was asked to show. The machine runs no
// desktop, so nothing else would answer.
//
// One bus for the whole test program: Qt connects to the session bus once,
// on first use, so the bus is started before anything asks for it and
// lives as long as the program (the daemon ends with it). Interface thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>

#include <csignal>

#include <sys/prctl.h>

namespace ruvo::testing {

class FileManagerBus {
  public:
    static FileManagerBus& shared() {
        // Never destroyed: Qt's D-Bus is gone by the time statics are.
        static FileManagerBus* bus = new FileManagerBus;
        return *bus;
    }

    bool running() const { return !m_address.isEmpty(); }

    // Whether a file manager answers on the bus.
    void setAnswering(bool answering) {
        QDBusConnection connection = QDBusConnection::connectToBus(m_address, kConnection);
        if (!answering) {
            connection.unregisterObject(kPath);
            connection.unregisterService(kService);
            return;
        }
        connection.registerVirtualObject(kPath, &m_manager);
        connection.registerService(kService);
    }

    // The file URIs asked to be shown, in order.
    const QStringList& shown() const { return m_manager.shown; }
    void forget() { m_manager.shown.clear(); }

  private:
    static constexpr const char* kService = "org.freedesktop.FileManager1";
    static constexpr const char* kPath = "/org/freedesktop/FileManager1";
    static constexpr const char* kConnection = "ruvo-test-file-manager";

    struct Manager : QDBusVirtualObject {
        QStringList shown;

        QString introspect(const QString&) const override {
            return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\">"
                                  "<method name=\"ShowItems\"><arg type=\"as\" direction=\"in\"/>"
                                  "<arg type=\"s\" direction=\"in\"/></method></interface>");
        }
        bool handleMessage(const QDBusMessage& message,
                           const QDBusConnection& connection) override {
            if (message.member() != QLatin1String("ShowItems")) return false;
            shown += message.arguments().value(0).toStringList();
            connection.send(message.createReply());
            return true;
        }
    };

    FileManagerBus() {
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000)) return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    QProcess m_daemon;
    QString m_address;
    Manager m_manager;
};

} // namespace ruvo::testing
