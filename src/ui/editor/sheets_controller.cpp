/*
 * Opens and closes the text entry and the export sheet, and turns a finished entry into a store
 * edit. m_editedTextId decides what finishing means: when set, that item's text is replaced; when
 * empty, a new text goes in at the playhead. Both sheets report through the same signal.
 */
#include "sheets_controller.h"

#include "edit_ops.h"
#include "factories.h"
#include "finders.h"

#include <utility>

namespace ruvo {

SheetsController::SheetsController(TransportController& transport, Exporting exporting,
                                   QObject* parent)
    : QObject(parent), m_transport(transport), m_store(transport.store()),
      m_exporting(std::move(exporting)) {}

void SheetsController::openTextEntry() {
    m_editedTextId.reset();
    m_textEntryInitial.clear();
    setTextEntryOpen(true);
}

void SheetsController::editText(const QString& itemId) {
    const auto& project = m_store.project();
    const auto found = project ? findItem(**project, itemId.toStdString()) : std::nullopt;
    const TextItem* item = found ? std::get_if<TextItem>(found->item) : nullptr;
    // An id that names no text item leaves the sheet as it was.
    if (!item) return;
    m_editedTextId = item->id;
    m_textEntryInitial = QString::fromStdString(item->text);
    setTextEntryOpen(true);
}

void SheetsController::closeTextEntry() {
    setTextEntryOpen(false);
}

void SheetsController::finishTextEntry(const QString& text) {
    const Micros at = m_store.playhead();
    if (m_editedTextId) {
        const std::string id = *m_editedTextId;
        m_store.edit([&](Project& p) {
            const auto found = findItem(p, id);
            // Looked up again inside the edit, since the item may have gone while the sheet was
            // open; then nothing is replaced.
            const TextItem* item = found ? std::get_if<TextItem>(found->item) : nullptr;
            if (!item) return;
            TextItem edited = *item;
            edited.text = text.toStdString();
            replaceItem(p, *found, edited);
        });
    } else {
        std::optional<std::string> made;
        m_store.edit([&](Project& p) { made = addTextItem(p, text.toStdString(), at); });
        // Selected only after the edit has returned, when the new item is in the project.
        if (made) m_store.select(made);
    }
    setTextEntryOpen(false);
}

void SheetsController::setTextEntryOpen(bool open) {
    // Forgotten on every close, cancelled or finished, so a later entry can't write to this item.
    if (!open) m_editedTextId.reset();
    if (open == m_textEntryOpen) return;
    m_textEntryOpen = open;
    emit sheetChanged();
}

void SheetsController::openExport() {
    const auto& project = m_store.project();
    if (m_exportDialog || !project || m_transport.empty()) return;
    m_transport.pause();
    m_exportDialog =
        new exporting::ExportDialog(**project, m_exporting.run, m_exporting.save, this);
    connect(m_exportDialog, &exporting::ExportDialog::closeRequested, this,
            [this, dialog = m_exportDialog] {
                // A repeated request from a dialog already closed fails this test; closeExport()
                // would otherwise call deleteLater() on null.
                if (dialog == m_exportDialog) closeExport();
            });
    emit sheetChanged();
}

void SheetsController::closeExport() {
    // The request comes from inside the dialog's own call.
    std::exchange(m_exportDialog, nullptr)->deleteLater();
    // m_exportDialog is already null here, so bindings read null while the dialog waits for its
    // deferred deletion.
    emit sheetChanged();
}

} // namespace ruvo
