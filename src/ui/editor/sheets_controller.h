#pragma once

// The sheets over the editor screen: the text entry, which adds a text at
// the playhead or edits the chosen one, and the export sheet with its model.
// While one is open the editor's own keys rest. Interface thread only.

#include "export_dialog.h"
#include "transport_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace ruvo {

class SheetsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
    Q_PROPERTY(bool textEntryOpen READ textEntryOpen NOTIFY sheetChanged)
    Q_PROPERTY(QString textEntryInitial READ textEntryInitial NOTIFY sheetChanged)
    Q_PROPERTY(ruvo::exporting::ExportDialog* exportDialog READ exportDialog NOTIFY sheetChanged)
    Q_PROPERTY(bool shortcutsEnabled READ shortcutsEnabled NOTIFY sheetChanged)
  public:
    // What an export dialog opened here runs and saves with.
    struct Exporting {
        exporting::ExportRunner run;
        exporting::VideoSaver save;
    };

    SheetsController(TransportController& transport, Exporting exporting,
                     QObject* parent = nullptr);

    bool textEntryOpen() const { return m_textEntryOpen; }
    QString textEntryInitial() const { return m_textEntryInitial; }
    // The open export sheet's model, or null.
    exporting::ExportDialog* exportDialog() const { return m_exportDialog; }
    // The editor's own keys are off while a sheet has the keyboard.
    bool shortcutsEnabled() const { return !m_textEntryOpen && !m_exportDialog; }

    Q_INVOKABLE void openTextEntry();
    Q_INVOKABLE void editText(const QString& itemId);
    Q_INVOKABLE void closeTextEntry();
    Q_INVOKABLE void finishTextEntry(const QString& text);
    Q_INVOKABLE void openExport();

  signals:
    void sheetChanged();

  private:
    void setTextEntryOpen(bool open);
    void closeExport();

    TransportController& m_transport;
    EditorStore& m_store;
    Exporting m_exporting;
    bool m_textEntryOpen = false;
    QString m_textEntryInitial;
    std::optional<std::string> m_editedTextId;
    exporting::ExportDialog* m_exportDialog = nullptr; // a child of this
};

} // namespace ruvo
