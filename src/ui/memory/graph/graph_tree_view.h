#pragma once

#include "foundation/hook.h"
#include "memory/graph/graph_texts.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>

class GraphViewModel;

// The depth list's rows: a header per depth section, then its nodes, rebuilt whole from the
// graph. Header and root rows are disabled; a row's accessible text is its spoken label.
class GraphTreeRows final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NodeIdRole = Qt::UserRole + 1,
        IsHeaderRole,
        SummaryRole,
        NodeRole, // the GraphNode, as a QVariant
    };

    explicit GraphTreeRows(QObject *parent = nullptr);
    void setGraph(const GraphContext &graph);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The node of a row; none for a header.
    const GraphNode *node(int row) const;

private:
    struct Row
    {
        QString header;
        std::optional<GraphNode> node;
        std::optional<QString> summary;
        QString spoken;
    };
    QList<Row> m_rows;
};

// The graph as a list by distance from the root: the accessible equivalent of the map. A click
// on a row focuses its node in the model and opens its object; a placeholder row only moves the
// focus and the root row does nothing. Main thread.
class GraphTreeView final : public QListView
{
    Q_OBJECT
public:
    GraphTreeView(GraphViewModel &model, Required<void(const QString &)> onOpenObject,
                  QWidget *parent = nullptr);

    GraphTreeRows &rows() { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void activateRow(const QModelIndex &index);
    void refresh();

    GraphViewModel &m_model;
    Required<void(const QString &)> m_onOpenObject;
    GraphTreeRows m_rows;
};
