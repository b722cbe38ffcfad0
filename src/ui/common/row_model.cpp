/*
 * Roles are numbered from Qt::UserRole in the order given to the constructor, and data turns such
 * a number back into the name that value looks up in the row's map.
 */
#include "row_model.h"

#include <QVariantMap>

#include <utility>

namespace ruvo {

RowModel::RowModel(QByteArrayList roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {}

void RowModel::setRows(const QVariantList& rows) {
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        // The rows must change between the begin and end calls; countChanged comes after them so
        // that its listeners read the new length.
        m_rows = rows;
        endResetModel();
        emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i]) continue;
        m_rows[i] = rows[i];
        // Without a list of roles this tells views to read every role of the row again.
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

QVariant RowModel::value(int row, const QByteArray& role) const {
    if (row < 0 || row >= count()) return {};
    return m_rows[row].toMap().value(QString::fromLatin1(role));
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    // The second role is Qt::UserRole + 1 and gives column 1; Qt::DisplayRole gives a negative
    // column and so an invalid value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || column < 0 || column >= m_roles.size()) return {};
    return value(index.row(), m_roles[column]);
}

QHash<int, QByteArray> RowModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + int(i), m_roles[i]);
    return names;
}

} // namespace ruvo
