#pragma once

// A list for QML views: rows of values under named roles, which a delegate
// takes as required properties of those names. The controller that owns it
// hands it each new list of rows (maps from role names to values); rows that
// stay as they were keep their delegates, and only a change of length
// rebuilds them all. Interface thread only.

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class RowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
  public:
    explicit RowModel(QByteArrayList roles, QObject* parent = nullptr);

    // Each row a QVariantMap keyed by the roles' names.
    void setRows(const QVariantList& rows);
    int count() const { return static_cast<int>(m_rows.size()); }
    // The value under `role` in row `row`, or an invalid value.
    QVariant value(int row, const QByteArray& role) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void countChanged();

  private:
    QByteArrayList m_roles;
    QVariantList m_rows;
};

} // namespace ruvo
