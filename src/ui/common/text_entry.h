#pragma once

// The text entry sheet's rules: its title, the 200 UTF-16 code unit limit of
// the field, and the trimmed text "Listo" passes on. Interface thread only.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

inline constexpr int kTextEntryLimit = 200;

struct LimitedEdit {
    QString text;
    int cursor; // where the caret goes after the edit
};

// The edit from `before` to `after` kept within `limit` code units, as a
// field with a maximum length keeps it: what the edit inserted is cut to the
// room left, never between the two halves of a surrogate pair, and the rest
// of the text stays as it was.
LimitedEdit limitEdit(const QString& before, const QString& after, int limit = kTextEntryLimit);

// The text without white space (line breaks included) at either end.
QString trimEntry(const QString& text);

class TextEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialText READ initialText WRITE setInitialText NOTIFY initialTextChanged)
    Q_PROPERTY(QString title READ title NOTIFY initialTextChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY textChanged)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY textChanged)
    Q_PROPERTY(QString result READ result NOTIFY textChanged)
    Q_PROPERTY(int limit READ limit CONSTANT)
  public:
    using QObject::QObject;

    QString initialText() const { return m_initialText; }
    // Also restarts the field with that text.
    void setInitialText(const QString& text);
    // "Editar texto" for a non-empty initial text, else "Agregar texto".
    QString title() const;
    QString text() const { return m_text; }
    int cursor() const { return m_cursor; }
    bool canFinish() const { return !result().isEmpty(); }
    QString result() const { return trimEntry(m_text); }
    int limit() const { return kTextEntryLimit; }

    // The field's new content; `text` becomes it within the limit.
    Q_INVOKABLE void propose(const QString& next);

  signals:
    void initialTextChanged();
    void textChanged();

  private:
    QString m_initialText;
    QString m_text;
    int m_cursor = 0;
};

} // namespace ruvo
