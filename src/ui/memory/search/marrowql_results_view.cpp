/*
 * Builds the whole result page once, in the constructor, out of a result the view takes over by
 * value. Small helpers make the elided lines, the section headers and the edge rows, and the
 * constructor stacks them in one column inside the scroll area. Optional parts of the result leave
 * no widget behind when they are absent. After construction the raw response is the one part that
 * changes, filled and emptied by its toggle. The text listing reads the finished widget tree
 * rather than the result.
 */
#include "marrowql_results_view.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/memory/disclosure_toggle.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The label elides, so a long id or title is shortened instead of demanding its full width from
// the row.
TWText *line(const QString &text, const TypeToken &type, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setElided(true);
    return label;
}

// A section's header: its title and its count.
QWidget *sectionHeader(const QString &title, qsizetype count, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TWSectionLabel(title, row));
    layout->addWidget(
        new TWText(QString::number(count), Tokens::typeBadge, Tokens::inkTertiary, row));
    // The stretch takes the spare width, so the count stays next to the title.
    layout->addStretch();
    return row;
}

// A missing end is drawn as an em dash, so the arrow still has something on both sides. The row
// also gets one spoken sentence: source "a", no target and kind "cites" give "a to —, cites".
QWidget *edgeRow(const MarrowEdgeRow &edge, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    const QString dash = QStringLiteral("\u2014");
    layout->addWidget(
        line(edge.source.value_or(dash), Tokens::typeMono, Tokens::inkSecondary, row));
    auto *arrow = new TWSymbolView(QStringLiteral("arrow.right"), 10, row);
    arrow->setColor(Tokens::inkTertiary);
    layout->addWidget(arrow);
    layout->addWidget(
        line(edge.target.value_or(dash), Tokens::typeMono, Tokens::inkSecondary, row));
    // The stretch sits before the kind, which pushes the kind to the right edge.
    layout->addStretch();
    if (edge.kind)
        layout->addWidget(line(*edge.kind, Tokens::typeCaption, Tokens::inkTertiary, row));
    row->setAccessibleName(edge.source.value_or(dash) + QStringLiteral(" to ")
                           + edge.target.value_or(dash)
                           + (edge.kind ? QStringLiteral(", ") + *edge.kind : QString()));
    return row;
}

} // namespace

// The format rounds to the nearest millisecond, while the spoken form cuts the fraction off, so
// the two can differ by one: 1.9996 s shows "2000 ms" and is spoken as 1999 milliseconds.
QString MarrowQLResultsView::durationText(double seconds)
{
    return QString::asprintf("%.0f ms", seconds * 1000);
}

QString MarrowQLResultsView::durationSpoken(double seconds)
{
    return QStringLiteral("Round trip %1 milliseconds").arg(qint64(std::trunc(seconds * 1000)));
}

// The parameter is moved from in the initializer list, so the body must read m_result and not
// result. The member also has to live as long as the view, because the raw toggle reads it long
// after construction.
MarrowQLResultsView::MarrowQLResultsView(MarrowQueryResult result,
                                         std::optional<double> clientDuration, QWidget *parent)
    : QScrollArea(parent)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("marrowql.results"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    if (m_result.operation)
        meta->addWidget(new TWStatusPill(*m_result.operation, TWStatus::Info, content));
    if (const std::optional<MarrowQueryMetadata> &metadata = m_result.metadata) {
        if (metadata->limit)
            meta->addWidget(line(QStringLiteral("limit %1").arg(*metadata->limit),
                                 Tokens::typeCaption, Tokens::inkTertiary, content));
        if (metadata->depth)
            meta->addWidget(line(QStringLiteral("depth %1").arg(*metadata->depth),
                                 Tokens::typeCaption, Tokens::inkTertiary, content));
        // Truncated is an optional flag; an absent one counts as false and shows no pill.
        if (metadata->truncated.value_or(false))
            meta->addWidget(
                new TWStatusPill(QStringLiteral("Truncated"), TWStatus::Warning, content));
        if (metadata->asOf)
            meta->addWidget(line(QStringLiteral("as of ") + *metadata->asOf, Tokens::typeCaption,
                                 Tokens::inkTertiary, content));
    }
    // Added even when no metadata was shown, so the round trip keeps its place at the right edge.
    meta->addStretch();
    if (clientDuration) {
        TWText *duration = line(durationText(*clientDuration), Tokens::typeCaption,
                                Tokens::inkTertiary, content);
        duration->setAccessibleName(durationSpoken(*clientDuration));
        meta->addWidget(duration);
    }
    column->addLayout(meta);

    // Puts the block into the column at once, so sections appear in the order of the calls, and
    // returns the layout that takes the rows. Rows are created with content as their parent;
    // adding them to this layout moves them under the block.
    const auto section = [&](const QString &title, qsizetype count) {
        auto *block = new QWidget(content);
        auto *rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        rows->addWidget(sectionHeader(title, count, block));
        column->addWidget(block);
        return rows;
    };
    // This section is shown even with nothing in it, as a zero count and a line saying so, whereas
    // the sections below are left out when they have no rows.
    QVBoxLayout *entities = section(QStringLiteral("Entities"), m_result.objects.size());
    const QList<MarrowObjectRow> objects = m_result.objectRows();
    if (objects.isEmpty())
        entities->addWidget(line(QStringLiteral("No entities returned."), Tokens::typeCallout,
                                 Tokens::inkTertiary, content));
    for (const MarrowObjectRow &object : objects) {
        auto *row = new QWidget(content);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(8);
        // An untitled object falls back to its id, so the id then stands both here and on the mono
        // line below.
        first->addWidget(
            line(object.title.value_or(object.id), Tokens::typeBody, Tokens::ink, row));
        if (object.type)
            first->addWidget(new TWStatusPill(*object.type, TWStatus::Neutral, row));
        first->addStretch();
        lines->addLayout(first);
        lines->addWidget(line(object.id, Tokens::typeMono, Tokens::inkTertiary, row));
        lines->addWidget(new TWDivider(Qt::Horizontal, row));
        row->setAccessibleName(object.title.value_or(object.id) + QStringLiteral(", ") + object.id);
        entities->addWidget(row);
    }
    const QList<MarrowEdgeRow> chain = m_result.chainRows();
    // Reading the size through chain relies on chainRows() giving rows only when chain is set, so
    // the emptiness test has to come first. The relationships below follow the same rule.
    if (!chain.isEmpty()) {
        QVBoxLayout *rows = section(QStringLiteral("Trace chain"), m_result.chain->size());
        for (const MarrowEdgeRow &edge : chain)
            rows->addWidget(edgeRow(edge, content));
    }
    const QList<MarrowEdgeRow> relationships = m_result.relationshipRows();
    if (!relationships.isEmpty()) {
        QVBoxLayout *rows
            = section(QStringLiteral("Relationships"), m_result.relationships->size());
        for (const MarrowEdgeRow &edge : relationships)
            rows->addWidget(edgeRow(edge, content));
    }
    // The table holds pointers to the optionals inside m_result, so no list is copied. Hence the
    // double dereference in the loop: the first reaches the optional, the second its list.
    const std::pair<QString, const std::optional<QList<MarrowJSONValue>> *> lists[] {
        {QStringLiteral("Evidence"), &m_result.evidence},
        {QStringLiteral("Revisions"), &m_result.revisions},
        {QStringLiteral("Provenance"), &m_result.provenance}};
    for (const auto &[title, values] : lists) {
        // An absent list and an empty one are treated alike: neither gets a header.
        if (!*values || (*values)->isEmpty())
            continue;
        QVBoxLayout *rows = section(title, (*values)->size());
        for (const MarrowJSONValue &value : **values) {
            TWText *text
                = line(displayText(value), Tokens::typeMono, Tokens::inkSecondary, content);
            text->setContentsMargins(0, 4, 0, 4);
            rows->addWidget(text);
        }
    }

    m_rawToggle = disclosureToggle(QStringLiteral("Raw response"), Tokens::typeCallout, content);
    m_rawToggle->setObjectName(QStringLiteral("marrowql.rawToggle"));
    column->addWidget(m_rawToggle, 0, Qt::AlignLeft);
    m_raw = new SelectableTextView(content);
    m_raw->setObjectName(QStringLiteral("marrowql.rawText"));
    m_raw->setFont(kitFont(Tokens::typeMono));
    // Starts hidden to match the closed toggle; nothing has been put into it yet.
    m_raw->hide();
    column->addWidget(m_raw);
    // The content is set before the visibility, so an opening view is already filled. Closing
    // replaces the text with an empty string, and the next opening builds it again from the
    // unchanged result.
    connect(m_rawToggle, &QToolButton::toggled, this, [this](bool open) {
        // The raw text is built only while the disclosure is open.
        m_raw->setContent(
            SelectableTextView::Content::plain(open ? m_result.rawResponseText() : QString()));
        m_raw->setVisible(open);
    });
    // Takes the spare height when the answer is shorter than the viewport, so the sections stay at
    // the top instead of spreading out.
    column->addStretch();
    setWidget(content);
}

// The search is recursive and follows the order of child widgets, so a label inside a nested row
// comes out among its section's texts. Visibility is not checked.
QStringList MarrowQLResultsView::shownTexts() const
{
    QStringList texts;
    for (const QWidget *child : widget()->findChildren<QWidget *>()) {
        if (const auto *text = qobject_cast<const TWText *>(child))
            texts << text->text();
    }
    return texts;
}
