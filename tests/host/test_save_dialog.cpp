// The save dialog for real, on the offscreen platform: the test plays the
// user by selecting a file and accepting or cancelling the open dialog.

#include "save_dialog.h"
#include "temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <optional>

namespace fs = std::filesystem;
using ruvo::host::SaveDialog;

namespace {

// The tests reach the dialog through Qt's list of top-level widgets. Hidden dialogs are passed
// over, and null means that none is on screen.
QFileDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// QFileDialog hides its accept() override; through QDialog it is the user's
// Save button.
void accept(QDialog* dialog) {
    dialog->accept();
}

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class SaveDialogTest : public testing::Test {
  protected:
    // ask() returns with the dialog still open; the answer comes later through the callback, which
    // stores it in the fixture. If no dialog shows, the fatal assertion keeps the test body from
    // running on a null pointer.
    void SetUp() override {
        fs::create_directories(m_folder);
        SaveDialog::ask(nullptr, QStringLiteral("Guardar vídeo"), m_folder / "ruvo-1080p.mp4",
                        QStringLiteral("Video MP4"), {QStringLiteral("*.mp4")},
                        [this](std::optional<fs::path> chosen) {
                            // m_chosen is empty both before an answer and after a cancel; the
                            // count tells the two apart and also catches a second call.
                            ++m_calls;
                            m_chosen = std::move(chosen);
                        });
        m_dialog = shownDialog();
        ASSERT_NE(m_dialog, nullptr);
    }

    // Every way of closing must also delete the dialog.
    void TearDown() override {
        // A test that left the dialog open gets it cancelled here. That runs the callback once
        // more, which is fine while the fixture's members still exist.
        if (m_dialog && m_dialog->isVisible()) m_dialog->reject();
        // A deleteLater() waits for an event loop, and none runs here, so the pending deletions
        // are delivered by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_dialog.isNull());
    }

    // Must stay above m_folder, whose initialiser reads it.
    TempFolder m_temp;
    fs::path m_folder = m_temp.path() / "Videos";
    // A QPointer turns null when its dialog is deleted, which is what TearDown checks.
    QPointer<QFileDialog> m_dialog;
    int m_calls = 0;
    std::optional<fs::path> m_chosen;
};

TEST_F(SaveDialogTest, OpensWithoutBlockingOnTheDefaultFolderNameAndType) {
    // No answer may have arrived yet: ask() has returned, but the user has done nothing.
    EXPECT_EQ(m_calls, 0);
    EXPECT_EQ(m_dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(m_dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Guardar vídeo"));
    EXPECT_EQ(m_dialog->directory().absolutePath(), qtPath(m_folder));
    EXPECT_EQ(m_dialog->selectedFiles(), QStringList{qtPath(m_folder / "ruvo-1080p.mp4")});
    EXPECT_EQ(m_dialog->nameFilters(), QStringList{QStringLiteral("Video MP4 (*.mp4)")});
}

TEST_F(SaveDialogTest, AcceptGivesTheChosenPath) {
    m_dialog->selectFile(qtPath(m_folder / "mi vídeo.mp4"));
    accept(m_dialog);
    EXPECT_EQ(m_calls, 1);
    EXPECT_EQ(m_chosen, m_folder / "mi vídeo.mp4");
}

TEST_F(SaveDialogTest, ANameWithoutExtensionGetsTheFilterOne) {
    // The name has no suffix, and the filter is *.mp4, so "final" must come back as "final.mp4".
    m_dialog->selectFile(qtPath(m_folder / "final"));
    accept(m_dialog);
    EXPECT_EQ(m_calls, 1);
    EXPECT_EQ(m_chosen, m_folder / "final.mp4");
}

TEST_F(SaveDialogTest, CancelGivesNothing) {
    m_dialog->reject();
    EXPECT_EQ(m_calls, 1);
    EXPECT_EQ(m_chosen, std::nullopt);
}

} // namespace
