#pragma once

// The native save dialog on screen, for tests that answer it as a user
// does. Needs a QApplication.

#include <QApplication>
#include <QFileDialog>

namespace ruvo::exporting::fixtures {

// The visible QFileDialog, if one is open.
inline QFileDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

} // namespace ruvo::exporting::fixtures
