/*
 * Shows what the selected object is related to: a count, a fixed set of rows and a line for what
 * was cut off. The constructor builds the widgets once and ends with an empty context; afterwards
 * `setContext` stores a new context and refills or hides the same widgets. A click finds its edge
 * in the stored context by row position, so rows and edges have to stay in the same order.
 */
#include "context_panel.h"

#include "memory/memory_words.h"
#include "ui/kit/labels.h"

#include <QVBoxLayout>

ContextPanel::ContextPanel(Required<void(const QString &)> onOpenRelated, QWidget *parent)
    : QWidget(parent)
    , m_onOpenRelated(std::move(onOpenRelated))
{
    setObjectName(QStringLiteral("objects.context"));
    setAccessibleName(QStringLiteral("Related context"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TWSectionLabel(QStringLiteral("Context"), this));
    m_count = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    column->addWidget(m_count);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (int i = 0; i < SelectedItemContext::shownEdges; ++i) {
        auto *row = new TWListRow(ListRowContent {}, this);
        connect(row, &TWListRow::clicked, this, [this, i] {
            // The index is looked up at the moment of the click, so a row opens the edge of the
            // current context. The test covers a missing context and one with fewer edges than
            // rows.
            if (m_context && i < m_context->edges.size())
                m_onOpenRelated(m_context->edges.at(i).objectId);
        });
        rows->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(rows);
    m_shown = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    column->addWidget(m_shown);
    m_empty = new TWText(QStringLiteral("No related items yet."), Tokens::typeBody,
                         Tokens::inkSecondary, this);
    column->addWidget(m_empty);
    column->addStretch();
    setContext(std::nullopt);
}

// Only 1 is singular, so zero gives "0 related items".
QString ContextPanel::countText(qint64 connectedCount)
{
    return QString::number(connectedCount) + QStringLiteral(" related item")
        + (connectedCount == 1 ? QString() : QStringLiteral("s"));
}

QString ContextPanel::edgeSubtitle(const RelatedEdge &edge)
{
    const QString verb = MemoryWords::linkVerb(edge.relationType);
    return edge.direction == RelatedEdge::Direction::Incoming ? QStringLiteral("← ") + verb
                                                              : verb + QStringLiteral(" →");
}

QString ContextPanel::shownText(qsizetype shown, qint64 connectedCount)
{
    return QStringLiteral("Showing %1 of %2.").arg(shown).arg(connectedCount);
}

void ContextPanel::setContext(const std::optional<SelectedItemContext> &context)
{
    m_context = context;
    const bool hasEdges = context && !context->edges.isEmpty();
    m_count->setVisible(hasEdges);
    m_empty->setVisible(!hasEdges);
    // No context and a context without edges are treated alike: zero rows, and the empty line in
    // place of the count.
    const qsizetype edges = hasEdges ? context->edges.size() : 0;
    if (hasEdges)
        m_count->setText(countText(context->connectedCount));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        TWListRow *row = m_rows.at(i);
        // With 3 edges, rows 0 to 2 are filled and the rest are hidden, not deleted.
        row->setVisible(i < edges);
        if (i < edges) {
            const RelatedEdge &edge = context->edges.at(i);
            row->setContent(ListRowContent {edge.title, edgeSubtitle(edge), std::nullopt, false});
        }
    }
    // The total can exceed the edges supplied: 10 of 14 shows the line, 3 of 3 hides it.
    const bool cut = hasEdges && edges < context->connectedCount;
    m_shown->setVisible(cut);
    if (cut)
        m_shown->setText(shownText(edges, context->connectedCount));
}
