/*
 * Puts a "Lobby" header and a divider above a conversation widget made elsewhere, and limits that
 * widget's width while the router reports a focused room. Three router signals lead to
 * followFocus, which reads the state afresh each time, so it does not matter which of them fired.
 */
#include "ui/rooms/lobby_conversation_pane.h"

#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/skeleton_surface.h"
#include "ui/shell/dashboard_router.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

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
    auto *divider = new SkeletonSurface(Tokens::hairline, 0, this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    // The conversation must not be null. Reparenting it gives its ownership to the pane, which
    // deletes it along with its other children.
    conversation->setParent(this);
    centre->addWidget(conversation, 1, Qt::AlignHCenter);
    column->addLayout(centre, 1);
    connect(&router, &DashboardRouter::roomFocusChanged, this,
            &LobbyConversationPane::followFocus);
    connect(&router, &DashboardRouter::roomFocusAvailableChanged, this,
            &LobbyConversationPane::followFocus);
    connect(&router, &DashboardRouter::selectionChanged, this,
            &LobbyConversationPane::followFocus);
    // The signals report only later changes, so the width for the present state is set here.
    followFocus();
}

void LobbyConversationPane::followFocus()
{
    // QWIDGETSIZE_MAX is Qt's default maximum and so removes the cap when focus ends.
    m_conversation->setMaximumWidth(m_router.isRoomFocused() ? focusedWidth : QWIDGETSIZE_MAX);
    m_conversation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
