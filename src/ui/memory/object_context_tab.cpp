/*
 * Lays out an object's related objects in groups and draws each row by hand. The tab's constructor
 * sets up a header, an empty text and a stretch, then gives `setContext` no groups, so a body
 * widget exists from the start. When the groups change, `setContext` throws that body away and
 * fills a new one with a row per edge. A clicked row hands its object's id to the owner's
 * callback, and the Link button calls the owner's other one.
 */
#include "object_context_tab.h"

#include "memory/memory_words.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int edgeRowHeight = 44;
}

ContextEdgeRow::ContextEdgeRow(const RelatedEdge &edge, QWidget *parent)
    : QAbstractButton(parent)
    , m_edge(edge)
{
    setObjectName(QStringLiteral("context.edge"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(edge.title + QStringLiteral(", ") + ObjectContextTab::relationPhrase(edge));
    setAccessibleDescription(QStringLiteral("Opens the related object"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ContextEdgeRow::sizeHint() const
{
    return {320, edgeRowHeight};
}

void ContextEdgeRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(this);
    if (underMouse())
        p.fillRect(rect(), withAlpha(Tokens::accent.resolve(scheme), 0.06));
    const QColor tertiary = Tokens::inkTertiary.resolve(scheme);
    const int middle = height() / 2;
    paintKitIcon(p, QRectF(0, middle - 5.5, 11, 11),
                 m_edge.direction == RelatedEdge::Direction::Outgoing
                     ? QStringLiteral("arrow.up.right")
                     : QStringLiteral("arrow.down.left"),
                 tertiary);
    paintKitIcon(p, QRectF(width() - 10, middle - 5, 10, 10), QStringLiteral("chevron.right"),
                 tertiary);
    // The arrow takes 11 px and the gap after it 8, so text starts at 19. On the right another 8
    // px gap and the 10 px chevron come off: a row 320 px wide leaves 283 for text. The floor of 0
    // keeps a very narrow row from a negative width.
    const int left = 11 + 8;
    const int textWidth = std::max(0, width() - left - 8 - 10);
    const QFont titleFont = kitFont(Tokens::typeBody);
    const QFont phraseFont = kitFont(Tokens::typeCaption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics phraseMetrics(phraseFont);
    // Centres the two lines and the 1 px between them as one block. With line heights of 17 and 14
    // in a 44 px row the block is 32 high, so the title starts at 22 - 16 = 6 and the phrase at
    // 24.
    int y = middle - (titleMetrics.height() + 1 + phraseMetrics.height()) / 2;
    p.setFont(titleFont);
    p.setPen(Tokens::ink.resolve(scheme));
    p.drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignVCenter,
               titleMetrics.elidedText(m_edge.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 1;
    p.setFont(phraseFont);
    p.setPen(tertiary);
    p.drawText(QRect(left, y, textWidth, phraseMetrics.height()), Qt::AlignVCenter,
               ObjectContextTab::relationPhrase(m_edge));
}

ObjectContextTab::ObjectContextTab(Required<void(const QString &)> onOpenRelated,
                                   std::function<void()> onLink, QWidget *parent)
    : QWidget(parent)
    , m_onOpenRelated(std::move(onOpenRelated))
{
    setObjectName(QStringLiteral("objectPage.context"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new TWSectionLabel(QStringLiteral("Context"), this), 0, Qt::AlignBaseline);
    header->addStretch();
    m_count = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_count->setObjectName(QStringLiteral("context.count"));
    header->addWidget(m_count, 0, Qt::AlignBaseline);
    m_link = new QPushButton(QStringLiteral("Link"), this);
    m_link->setObjectName(QStringLiteral("context.link"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setFont(kitFont(Tokens::typeCaption));
    m_link->setIcon(kitIcon(QStringLiteral("link"), 24, Tokens::accent));
    m_link->setIconSize(QSize(12, 12));
    connect(m_link, &QPushButton::clicked, this, [onLink = std::move(onLink)] { onLink(); });
    header->addWidget(m_link, 0, Qt::AlignBaseline);
    m_column->addLayout(header);
    m_empty = new TWText(emptyText, Tokens::typeBody, Tokens::inkSecondary, this);
    m_empty->setObjectName(QStringLiteral("context.empty"));
    m_empty->setWordWrap(true);
    m_column->addWidget(m_empty);
    m_column->addStretch();
    setContext({}, 0);
}

QString ObjectContextTab::relationPhrase(const RelatedEdge &edge)
{
    // For an outgoing edge the object on screen is the subject, so the words follow it. For an
    // incoming edge the related object is the subject, and the phrase reads on from the title
    // painted above it.
    const QString words = MemoryWords::linkVerb(edge.relationType);
    return edge.direction == RelatedEdge::Direction::Outgoing
        ? QStringLiteral("This object ") + words
        : words + QStringLiteral(" this object");
}

QString ObjectContextTab::countText(qint64 connectedCount)
{
    return QString::number(connectedCount) + QStringLiteral(" connected");
}

void ObjectContextTab::setContext(const QList<ContextGroup> &groups, qint64 connectedCount)
{
    // The count and the empty text are set before the early return below, so a count that changes
    // while the groups stay equal still shows.
    m_count->setVisible(connectedCount >= 1);
    m_count->setText(countText(connectedCount));
    m_empty->setVisible(groups.isEmpty());
    if (m_body && groups == m_groups)
        return;
    m_groups = groups;
    // Deleting the body deletes its rows too, so `m_rows` is emptied at once and keeps no dead
    // pointers. It also takes the body out of the column's layout.
    delete m_body;
    m_rows.clear();
    m_body = new QWidget(this);
    auto *blocks = new QVBoxLayout(m_body);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(12);
    for (const ContextGroup &group : groups) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(
            new TWText(group.title, TypeToken {13, QFont::DemiBold}, Tokens::ink, m_body));
        for (const RelatedEdge &edge : group.edges) {
            auto *row = new ContextEdgeRow(edge, m_body);
            connect(row, &QAbstractButton::clicked, this,
                    [this, id = edge.objectId] { m_onOpenRelated(id); });
            block->addWidget(row);
            m_rows.append(row);
        }
        blocks->addLayout(block);
    }
    // Index 0 is the header and 1 the empty text. With the old body gone the stretch is at 2, so
    // the new body lands just above it.
    m_column->insertWidget(2, m_body);
}
