/*
 * Serves the order lines to a QML list under the roles name, detail and amount. A new list is
 * applied as in-place changes plus tail inserts or removals, never as a reset.
 */
#include "orderlinesmodel.h"

int OrderLinesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant OrderLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case NameRole:
        return line.name;
    case DetailRole:
        return line.detail;
    case AmountRole:
        return line.amount;
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderLinesModel::roleNames() const
{
    return { { NameRole, "name" }, { DetailRole, "detail" }, { AmountRole, "amount" } };
}

void OrderLinesModel::setLines(const QList<Line> &lines)
{
    const int common = int(std::min(m_lines.size(), lines.size()));
    int firstChanged = -1;
    int lastChanged = -1;
    for (int row = 0; row < common; ++row) {
        // Changed rows in the shared prefix are reported as one range from the first change to the
        // last, with unchanged rows in between included. With 3 old lines and 5 new ones where
        // only row 1 differs, this gives dataChanged(1, 1) and then rows 3 to 4 inserted.
        if (m_lines[row] != lines[row]) {
            m_lines[row] = lines[row];
            if (firstChanged < 0)
                firstChanged = row;
            lastChanged = row;
        }
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged));

    if (lines.size() > m_lines.size()) {
        beginInsertRows({}, int(m_lines.size()), int(lines.size()) - 1);
        m_lines.append(lines.mid(m_lines.size()));
        endInsertRows();
    } else if (lines.size() < m_lines.size()) {
        beginRemoveRows({}, int(lines.size()), int(m_lines.size()) - 1);
        m_lines.resize(lines.size());
        endRemoveRows();
    }
}
