/*
 * Lays out a refusal as a warning symbol beside a column of title, words and an optional link, and
 * paints the tinted box behind them. The layout is built once in the constructor; setRefusal then
 * changes the texts in place and rebuilds the link only when its page changes.
 */
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

RoomRuleRefusalPanel::RoomRuleRefusalPanel(HelpLinks &help, QWidget *parent)
    : QWidget(parent)
    , m_helpLinks(help)
    , m_title(new TWText(QString(), Tokens::typeCallout, Tokens::ink))
    , m_words(new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary))
    , m_column(new QVBoxLayout)
{
    setObjectName(QStringLiteral("board.refusal"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 13);
    symbol->setColor(Tokens::warning);
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_title->setWeight(QFont::DemiBold);
    m_title->setWordWrap(true);
    m_words->setWordWrap(true);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_column->addWidget(m_title);
    m_column->addWidget(m_words);
    row->addLayout(m_column, 1);
}

void RoomRuleRefusalPanel::setRefusal(const QString &title, const QString &words,
                                      std::optional<HelpSurface> help)
{
    m_title->setText(title);
    m_words->setText(words);
    setAccessibleName(title + u' ' + words);
    // The same page with a link already made, or no page before and after, keeps things as they
    // are. If no link exists for a wanted page, it is asked for again.
    if (help == m_help && (m_link || !help))
        return;
    m_help = help;
    // Deleting the old link also takes it out of the column, so the new one lands under the words.
    delete m_link;
    m_link = help ? m_helpLinks.makeLink(*help, QStringLiteral("Why?"), this) : nullptr;
    if (m_link) {
        m_link->setContentsMargins(0, 2, 0, 0);
        m_column->addWidget(m_link);
    }
}

void RoomRuleRefusalPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor warning = Tokens::warning.resolve(this);
    painter.setPen(QPen(withAlpha(warning, 0.45), 1));
    painter.setBrush(withAlpha(warning, 0.12));
    // The half-pixel inset keeps the 1 px outline inside the widget: at a width of 100, it is
    // centred on 0.5 and 99.5 and covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
