/*
 * Builds the dialog that confirms a team change and connects its outcome to the room. The
 * constructor only lays out the wording and buttons, and both buttons end in QDialog's accept or
 * reject. The factory reads the pending request, names the teams for the card and handles the
 * finished signal, where the request is cleared and, on acceptance, the change is applied.
 */
#include "room_team_change_card.h"

#include "rooms/rooms_nav.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/interior/models/open_room.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RoomTeamChangeCard::RoomTeamChangeCard(const QString &currentTeamName,
                                       const std::optional<QString> &newTeamName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("room.teamChangeCard"));
    setWindowModality(Qt::WindowModal);
    // The presence of a new name picks the wording throughout: a name gives "Change team", no
    // value gives "Remove team".
    const bool changing = newTeamName.has_value();
    setWindowTitle(changing ? QStringLiteral("Change team") : QStringLiteral("Remove team"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_title = new TWText(changing ? QStringLiteral("Change this room's team?")
                                  : QStringLiteral("Remove this room's team?"),
                         Tokens::typeHeadline, Tokens::ink, this);
    m_title->setObjectName(QStringLiteral("room.teamChangeCard.title"));
    column->addWidget(m_title);
    // Team names are the person's and the server's: plain text.
    m_message = new TWText(RoomTeamChangeRequest::warningText(currentTeamName, newTeamName),
                           Tokens::typeBody, Tokens::inkSecondary, this);
    m_message->setObjectName(QStringLiteral("room.teamChangeCard.message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("room.teamChangeCard.cancel"));
    // Return belongs to the confirm button wherever the focus is.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(
        changing ? QStringLiteral("Change team") : QStringLiteral("Remove team"), this);
    m_confirm->setObjectName(QStringLiteral("room.teamChangeCard.confirm"));
    m_confirm->setDefault(true);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

RoomTeamChangeCard *makeRoomTeamChangeCard(OpenRoom &room, RoomTeamChange::Services services,
                                           QWidget *parent)
{
    const std::optional<TeamChangeRequest> request = room.sheets().pendingTeamChange();
    // An empty teamID stands for removing the team, and the same value later goes to apply().
    const std::optional<QString> teamID = request ? request->teamID : std::nullopt;
    auto *card = new RoomTeamChangeCard(room.cast().currentTeamName(), room.cast().teamName(teamID),
                                        parent);
    QPointer<OpenRoom> owner = &room;
    // The room and team ids are copied now, because the handler clears the pending request before
    // it applies the change.
    const QString roomID = room.roomID();
    // QDialog emits finished for accept and reject alike, so a cancelled card clears the request
    // too. With the room as the connection's context, the handler is dropped if the room is
    // destroyed first.
    QObject::connect(card, &QDialog::finished, &room,
                     [owner, services = std::move(services), roomID, teamID](int result) {
                         if (owner)
                             owner->sheets().setPendingTeamChange(std::nullopt);
                         // Acceptance is checked after the clearing, so by the time apply() runs
                         // the room no longer has this request pending.
                         if (result == QDialog::Accepted)
                             RoomTeamChange::apply(services, roomID, teamID);
                     });
    // The card is returned without being shown; that is left to the caller.
    return card;
}
