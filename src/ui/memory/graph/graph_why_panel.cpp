/*
 * Explains one graph node in a scrolling panel of fixed width: what it is, the sentences that
 * connect it, the relation labels behind a toggle, and a button to open it. The constructor builds
 * the frame once with no node in it; setNode() then rewrites the texts and rebuilds both edge
 * lists from the graph it is given. The panel doesn't keep the node, and its open callback carries
 * no id, so the owner has to know which node is shown. The toggle's state outlives a change of
 * node.
 */
#include "graph_why_panel.h"

#include "graph_surface.h"
#include "memory/graph/graph_texts.h"
#include "memory/memory_words.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/memory/disclosure_toggle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A word runs past the panel's edge when it is longer than a line (a link, a long name): it may
// break after its punctuation, and past every 24 letters else.
QString breakable(const QString &text)
{
    // Runs are counted since the last space or inserted break. A word of 50 letters gets breaks
    // after 24 and 48, and "docs/readme" gets one after the slash.
    constexpr qsizetype longestRun = 24;
    QString out;
    qsizetype run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run > 0 && (QStringView(u"/_-:.").contains(c) || run >= longestRun)) {
            // U+200B is a zero-width space: it lets the line wrap there without showing anything.
            // The result no longer equals the input, so it is for display and not for comparing.
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

TWText *wrapped(const QString &text, const TypeToken &type, const DynamicColor &color,
                QWidget *parent)
{
    // Breaks are put in only at creation; a later setText() has to call breakable() itself, as
    // setNode() does for the title.
    auto *label = new TWText(breakable(text), type, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

GraphWhyPanel::GraphWhyPanel(Required<void()> onOpen, QWidget *parent)
    : QScrollArea(parent)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("graph.whyPanel"));
    setFixedWidth(panelWidth);
    // The content follows the viewport's width, which makes its labels wrap. With the horizontal
    // bar off, anything wider would be out of reach, hence the breaks in long words.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *content = new GraphSurface(Tokens::cardRaised, 16, this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(8);
    identity->addWidget(new TWSectionLabel(QStringLiteral("What is this?"), content));
    m_title = wrapped({}, Tokens::typeHeadline, Tokens::ink, content);
    m_title->setObjectName(QStringLiteral("graph.why.title"));
    identity->addWidget(m_title);
    m_type = new TWStatusPill({}, TWStatus::Neutral, content);
    identity->addWidget(m_type, 0, Qt::AlignLeft);
    m_placeholderNote = wrapped(
        QStringLiteral("This connected item has been removed or you no longer have access to it."),
        Tokens::typeBody, Tokens::inkSecondary, content);
    identity->addWidget(m_placeholderNote);
    column->addLayout(identity);

    auto *why = new QVBoxLayout;
    why->setSpacing(8);
    why->addWidget(new TWSectionLabel(QStringLiteral("Why connected?"), content));
    m_why = new QWidget(content);
    m_whyLayout = new QVBoxLayout(m_why);
    m_whyLayout->setContentsMargins(0, 0, 0, 0);
    m_whyLayout->setSpacing(8);
    why->addWidget(m_why);
    m_technicalToggle
        = disclosureToggle(QStringLiteral("Technical detail"), Tokens::typeCaption, content);
    m_technicalToggle->setObjectName(QStringLiteral("graph.why.technical"));
    why->addWidget(m_technicalToggle, 0, Qt::AlignLeft);
    m_technical = new QWidget(content);
    m_technicalLayout = new QVBoxLayout(m_technical);
    m_technicalLayout->setContentsMargins(0, 4, 0, 0);
    m_technicalLayout->setSpacing(4);
    m_technical->hide();
    why->addWidget(m_technical);
    // The signal fires only when the toggle changes, so setNode() has to work out the visibility
    // again for each node.
    connect(m_technicalToggle, &QToolButton::toggled, this,
            [this](bool open) { m_technical->setVisible(open); });
    column->addLayout(why);

    m_open = new QPushButton(QStringLiteral("Open object"), content);
    m_open->setObjectName(QStringLiteral("graph.why.open"));
    m_open->setIcon(kitIcon(QStringLiteral("arrow.up.forward.square"), 14, Tokens::inkOnDark));
    m_open->setFont(kitFont(Tokens::typeBody));
    m_open->setAccessibleDescription(
        QStringLiteral("Opens the full Overview, Context, Activity and History for this object"));
    m_open->setStyleSheet(QStringLiteral(
        "QPushButton { background: #3B82F6; color: white; border: none; border-radius: 6px; "
        "padding: 6px 12px; } QPushButton:disabled { background: rgba(59, 130, 246, 0.4); }"));
    // The callback is looked up through this at each click and gets no node.
    connect(m_open, &QPushButton::clicked, this, [this] { m_onOpen(); });
    column->addWidget(m_open, 0, Qt::AlignLeft);
    column->addStretch();
    setWidget(content);
}

void GraphWhyPanel::setNode(const GraphNode &node, const GraphContext &graph)
{
    m_title->setText(breakable(node.label));
    const QString type = node.typeSlug.value_or(QString());
    m_type->setStatus(MemoryWords::kind(type, node.kind), TWStatus::Neutral);
    // A node without a type slug has no pill, whatever text was set on it.
    m_type->setVisible(!type.isEmpty());
    m_placeholderNote->setVisible(node.isPlaceholder);
    setAccessibleName(GraphTexts::detailsLabel(node));

    // The code below only appends, so the previous node's rows have to leave both layouts first.
    // Their widgets are deleted later, from the event loop.
    clearLayout(*m_whyLayout, ClearedWidgets::DeleteLater);
    clearLayout(*m_technicalLayout, ClearedWidgets::DeleteLater);
    const QList<GraphEdge> touching = GraphTexts::touchingEdges(graph, node.id);
    // The root gets one fixed sentence in place of its edge sentences, but its edges are still
    // listed as technical detail: a root with 4 edges shows 1 sentence and 4 technical lines.
    if (node.isRoot) {
        m_whyLayout->addWidget(wrapped(QStringLiteral("This is the object the graph is centered "
                                                      "on. Everything around it connects back "
                                                      "to here."),
                                       Tokens::typeBody, Tokens::inkSecondary, m_why));
    } else if (touching.isEmpty()) {
        m_whyLayout->addWidget(wrapped(QStringLiteral("No direct relationship recorded."),
                                       Tokens::typeBody, Tokens::inkTertiary, m_why));
    }
    for (const GraphEdge &edge : touching) {
        if (!node.isRoot) {
            auto *row = new QWidget(m_why);
            auto *lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            const QString sentence = GraphTexts::edgeSentence(graph, edge);
            lines->addWidget(wrapped(sentence, Tokens::typeBody, Tokens::ink, row));
            QString spoken = sentence;
            // Only an edge that isn't asserted carries a warning here, while the technical line
            // gives the confidence of each edge. The spoken name joins both texts, built from the
            // sentence without inserted breaks.
            if (edge.confidence != GraphConfidence::Asserted) {
                const QString warning = GraphTexts::confidenceText(edge.confidence);
                lines->addWidget(wrapped(warning, Tokens::typeCaption, Tokens::warning, row));
                spoken += QStringLiteral(". ") + warning;
            }
            row->setAccessibleName(spoken);
            m_whyLayout->addWidget(row);
        }
        auto *technical = new QWidget(m_technical);
        auto *line = new QHBoxLayout(technical);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new TWText(MemoryWords::linkLabel(edge.relationType), Tokens::typeMono,
                                   Tokens::inkSecondary, technical));
        line->addStretch();
        line->addWidget(new TWText(GraphTexts::confidenceText(edge.confidence), Tokens::typeCaption,
                                   Tokens::inkTertiary, technical));
        m_technicalLayout->addWidget(technical);
    }
    m_technicalToggle->setVisible(!touching.isEmpty());
    // A node without edges hides the detail but leaves the toggle checked, so the detail opens
    // again for the next node that has some.
    m_technical->setVisible(!touching.isEmpty() && m_technicalToggle->isChecked());
    m_open->setVisible(!node.isRoot);
    // The root has no button at all; a placeholder keeps it, disabled.
    m_open->setEnabled(!node.isPlaceholder);
}
