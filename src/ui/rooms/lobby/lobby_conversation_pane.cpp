/*
 * Places a conversation widget under a fixed header and narrows it to a centred column while the
 * router reports room focus. Both router signals and resizes lead to followFocus, which reads the
 * current state afresh and sets the width cap and side margins together.
 */
#include "ui/rooms/lobby/lobby_conversation_pane.h"

#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <QVBoxLayout>
#include <algorithm>

LobbyConversationPane::LobbyConversationPane(DashboardRouter &router, QWidget *conversation,
                                             QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_conversation(conversation)
{
    setObjectName(QStringLiteral("rooms.lobbyPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 8);
    header->setSpacing(8);
    auto *title = new TWText(QStringLiteral("Lobby"), Tokens::typeCallout, Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    header->addWidget(title);
    header->addWidget(new TWText(QStringLiteral("Messages with no room"), Tokens::typeBadge,
                                 Tokens::inkTertiary, this));
    header->addStretch(1);
    column->addLayout(header);
    auto *divider = new TWInsetSurface(Tokens::hairline, 0, this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    m_centre = new QHBoxLayout;
    m_centre->setContentsMargins(0, 0, 0, 0);
    // The pane takes the widget over as its child, so Qt deletes it with the pane. It must not be
    // null.
    conversation->setParent(this);
    m_centre->addWidget(conversation, 1);
    column->addLayout(m_centre, 1);
    connect(&router, &DashboardRouter::roomFocusChanged, this, &LobbyConversationPane::followFocus);
    connect(&router, &DashboardRouter::roomFocusAvailableChanged, this,
            &LobbyConversationPane::followFocus);
    connect(&router, &DashboardRouter::selectionChanged, this, &LobbyConversationPane::followFocus);
    // The signals report only later changes, so the starting state is applied here.
    followFocus();
}

void LobbyConversationPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The side margins depend on the pane's width, so they are worked out again at each new size.
    followFocus();
}

void LobbyConversationPane::followFocus()
{
    // Centred in the column: equal margins take what is wider than the column.
    const bool focused = m_router.isRoomFocused();
    // A pane 200 pixels wider than focusedWidth gets 100 on each side; a narrower one gets 0, not
    // a negative margin.
    const int side = focused ? std::max(0, (width() - focusedWidth) / 2) : 0;
    // QWIDGETSIZE_MAX is Qt's "no maximum", so leaving focus lifts the earlier cap.
    m_conversation->setMaximumWidth(focused ? focusedWidth : QWIDGETSIZE_MAX);
    m_centre->setContentsMargins(side, 0, side, 0);
}
