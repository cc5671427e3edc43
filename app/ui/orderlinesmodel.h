#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The order's lines as the list shows them. Updated row by row, so that the
// list keeps its scroll position and builds only the rows that change.
class OrderLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    struct Line
    {
        QString name;
        QString detail;
        QString amount;
        friend bool operator==(const Line &, const Line &) = default;
    };

    enum Role { NameRole = Qt::UserRole + 1, DetailRole, AmountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(const QList<Line> &lines);
    const QList<Line> &lines() const { return m_lines; }

private:
    QList<Line> m_lines;
};
