/*
 * Draws a banner with one line of text and up to two link buttons, and turns their clicks into the
 * two callbacks it was built with. setNeedsYou feeds it: it rewrites the line, keeps the room that
 * "Answer" should open, and shows or hides each button by its own count. Until the first
 * setNeedsYou the line is empty.
 */
#include "ui/journal/journal_needs_you_bar.h"

#include "ui/journal/journal_parts.h"
#include "ui/kit/icons.h"

#include <QHBoxLayout>
#include <QPainter>

JournalNeedsYouBar::JournalNeedsYouBar(Required<void(const QString &)> onOpenRoom,
                                       Required<void()> onOpenRooms, QWidget *parent)
    : QWidget(parent)
    , m_onOpenRoom(std::move(onOpenRoom))
    , m_onOpenRooms(std::move(onOpenRooms))
{
    setObjectName(QStringLiteral("journal.needsYou"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto *icon = new TWSymbolView(QStringLiteral("exclamationmark.circle.fill"), 14, this);
    icon->setColor(JournalPalette::warning);
    icon->setAccessibleName(QStringLiteral("Needs you"));
    row->addWidget(icon);
    // Stretch 1 gives the line the row's spare width, and eliding lets a long sentence be cut
    // where the row is narrow.
    m_line = new TWText(QString(), {14, QFont::Medium}, JournalPalette::warning, this);
    m_line->setElided(true);
    row->addWidget(m_line, 1);
    row->addSpacing(8);
    const TypeToken buttonType {13, QFont::Medium};
    m_answer = makeJournalLinkButton(QStringLiteral("Answer"), QStringLiteral("arrow.up.right"),
                                     buttonType, JournalPalette::warning, this);
    m_answer->setObjectName(QStringLiteral("journal.answer"));
    m_openBoard
        = makeJournalLinkButton(QStringLiteral("Open board"), QStringLiteral("arrow.up.right"),
                                buttonType, JournalPalette::warning, this);
    m_openBoard->setObjectName(QStringLiteral("journal.openBoard"));
    row->addWidget(m_answer);
    row->addWidget(m_openBoard);
    // The room is read at click time, so a later setNeedsYou changes the target without a new
    // connection. With no room stored, the click opens the rooms instead.
    connect(m_answer, &QAbstractButton::clicked, this, [this] {
        if (m_questionRoom)
            m_onOpenRoom(*m_questionRoom);
        else
            m_onOpenRooms();
    });
    connect(m_openBoard, &QAbstractButton::clicked, this, [this] { m_onOpenRooms(); });
}

void JournalNeedsYouBar::setNeedsYou(const JournalNeedsYou &needsYou,
                                     const std::optional<QString> &questionRoom,
                                     const QDateTime &now)
{
    m_questionRoom = questionRoom;
    m_line->setText(needsYou.summaryText(now));
    // The buttons follow separate counts: 2 waiting questions and 0 blocked cards show "Answer"
    // alone. A missing question room does not hide "Answer".
    m_answer->setVisible(needsYou.questionsWaiting >= 1);
    m_openBoard->setVisible(needsYou.cardsBlocked >= 1);
}

QString JournalNeedsYouBar::line() const
{
    return m_line->text();
}

void JournalNeedsYouBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor warning = JournalPalette::warning.resolve(this);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole edge inside the
    // widget: at 300 px wide the path runs from 0.5 to 299.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withAlpha(warning, 0.35), 1));
    painter.setBrush(withAlpha(warning, 0.08));
    painter.drawRoundedRect(shape, 16, 16);
}
