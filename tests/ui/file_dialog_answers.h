#pragma once

// Answers the program's open file dialog as a user does: goes to the files'
// folder, types their names and presses "Open". Needs a QApplication.

#include "shown_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

inline bool answerOpenDialog(const QStringList& files) {
    using ruvo::exporting::fixtures::shownDialog;
    if (!QTest::qWaitFor([] { return shownDialog() != nullptr; }, 5000)) return false;
    QFileDialog* dialog = shownDialog();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) return false;
    dialog->setDirectory(QFileInfo(files.first()).path());
    QStringList quoted;
    for (const QString& file : files)
        quoted.append(QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"'));
    name->setText(quoted.join(QLatin1Char(' ')));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons || !buttons->button(QDialogButtonBox::Open)) return false;
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    return QTest::qWaitFor([] { return shownDialog() == nullptr; }, 5000);
}
