#pragma once

#include "foundation/hook.h"
#include "memory/related_edge.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class TWListRow;
class TWText;

// The objects browser's context column: how many objects the selected one relates to, up to 10
// of them with the relation's direction (a click opens one), and how many were left out; "No
// related items yet." without any. Built once; `setContext` only updates it.
class ContextPanel final : public QWidget
{
    Q_OBJECT
public:
    ContextPanel(Required<void(const QString &objectId)> onOpenRelated, QWidget *parent = nullptr);

    void setContext(const std::optional<SelectedItemContext> &context);

    // "3 related items", "1 related item".
    static QString countText(qint64 connectedCount);
    // "← references" for an incoming edge, "references →" for an outgoing one.
    static QString edgeSubtitle(const RelatedEdge &edge);
    // "Showing 10 of 14."
    static QString shownText(qsizetype shown, qint64 connectedCount);

    TWText *countLine() const { return m_count; }
    TWText *shownLine() const { return m_shown; }
    TWText *emptyLine() const { return m_empty; }
    // The edge rows, the hidden ones included.
    const QList<TWListRow *> &edgeRows() const { return m_rows; }

private:
    Required<void(const QString &)> m_onOpenRelated;
    std::optional<SelectedItemContext> m_context;
    TWText *m_count;
    QList<TWListRow *> m_rows;
    TWText *m_shown;
    TWText *m_empty;
};
