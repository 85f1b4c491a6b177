#pragma once

#include "foundation/hook.h"
#include "memory/object_detail_records.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;
class TWText;

// One related object in the context tab: the direction, its title on one line over the relation
// phrase, and a chevron; a click anywhere on it opens the object.
class ContextEdgeRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ContextEdgeRow(const RelatedEdge &edge, QWidget *parent = nullptr);

    const RelatedEdge &edge() const { return m_edge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RelatedEdge m_edge;
};

// The object page's context tab: "Context", "<n> connected" and "Link" over the related
// knowledge by group, or the text that says there is none yet. It sends nothing itself: its
// owner gives it the groups and count, opens related objects and shows the link sheet.
class ObjectContextTab final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString emptyText
        = QStringLiteral("No related knowledge yet. Add a connection with Link, or it will "
                         "appear here from MCP or the API.");

    ObjectContextTab(Required<void(const QString &objectId)> onOpenRelated,
                     std::function<void()> onLink, QWidget *parent = nullptr);

    // Recreates the group blocks only when the groups changed.
    void setContext(const QList<ContextGroup> &groups, qint64 connectedCount);

    // "This object depends on" for an outgoing depends_on, "references this object" for an
    // incoming references: every "_" a space, the case kept.
    static QString relationPhrase(const RelatedEdge &edge);
    // "12 connected".
    static QString countText(qint64 connectedCount);

    TWText *countLine() const { return m_count; }
    QPushButton *linkButton() const { return m_link; }
    TWText *emptyLine() const { return m_empty; }
    const QList<ContextEdgeRow *> &edgeRows() const { return m_rows; }

private:
    Required<void(const QString &)> m_onOpenRelated;
    QList<ContextGroup> m_groups;
    TWText *m_count;
    QPushButton *m_link;
    TWText *m_empty;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column;
    QList<ContextEdgeRow *> m_rows;
};
