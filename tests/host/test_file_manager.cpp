// Showing a saved file in the file manager, over a real session bus of the
// test's own: where a file manager answers it selects the file; where none
// does, the file's folder is opened as the desktop opens folders (here
// caught by a handler for file addresses).

#include "file_manager.h"
#include "file_manager_bus.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace ruvo::host {
namespace {

class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
};

class ShowInFileManager : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!m_bus.running()) GTEST_SKIP() << "no dbus-daemon here";
        m_bus.forget();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    testing::FileManagerBus& m_bus = testing::FileManagerBus::shared();
    OpenedUrls m_urls;
};

TEST_F(ShowInFileManager, SelectsTheFileWhereAFileManagerAnswers) {
    m_bus.setAnswering(true);
    showInFileManager("/tmp/mis videos/viaje ñ.mp4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_bus.shown().isEmpty(); }));
    EXPECT_EQ(m_bus.shown(), QStringList{"file:///tmp/mis%20videos/viaje%20%C3%B1.mp4"});
    EXPECT_TRUE(m_urls.opened.isEmpty());
}

TEST_F(ShowInFileManager, OpensTheFolderWhereNoneAnswers) {
    m_bus.setAnswering(false);
    showInFileManager("/tmp/mis videos/viaje.mp4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_urls.opened.isEmpty(); }));
    EXPECT_EQ(m_urls.opened, QList<QUrl>{QUrl::fromLocalFile("/tmp/mis videos")});
    EXPECT_TRUE(m_bus.shown().isEmpty());
}

} // namespace
} // namespace ruvo::host

#include "test_file_manager.moc"
