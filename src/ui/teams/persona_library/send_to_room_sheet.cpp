/*
 * Builds a window-modal dialog that lists the given rooms as buttons in a scroll area, with a
 * Cancel button below it. The rows keep the order of the list, and an empty list leaves just the
 * texts and Cancel. The picked id is not stored in the dialog, so a caller learns the choice
 * through its handler alone.
 */
#include "ui/teams/persona_library/send_to_room_sheet.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SendToRoomSheet::SendToRoomSheet(const QString &personaName,
                                 const QList<PersonaLibraryController::RoomChoice> &rooms,
                                 Required<void(const QString &)> onPick, QWidget *parent)
    : QDialog(parent)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("settings.agents.sendToRoom"));
    setWindowTitle(QStringLiteral("Send to a room"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *title = new TWText(QStringLiteral("Send %1 to a room").arg(personaName),
                             Tokens::typeHeadline, Tokens::ink, this);
    // Plain text shows a name such as "<b>Ada</b>" literally; the label would otherwise detect and
    // render it as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *lead = new TWText(QStringLiteral("%1 joins the room's team, or leads a new team in a "
                                           "room that has none.")
                                .arg(personaName),
                            Tokens::typeCaption, Tokens::inkSecondary, this);
    lead->setTextFormat(Qt::PlainText);
    lead->setWordWrap(true);
    column->addWidget(lead);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const PersonaLibraryController::RoomChoice &room : rooms) {
        auto *row = new QPushButton(rowText(personaName, room), inner);
        row->setObjectName(QStringLiteral("settings.agents.sendToRoom.")
                           + accessibilitySlug(room.id));
        // Push buttons in a dialog are auto-default, so Enter could press one. With this off here
        // and on Cancel, Enter picks no room.
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 10px;"));
        // The click comes after the constructor has returned, when the caller's list may be gone,
        // so the lambda keeps its own copy.
        const QString id = room.id;
        connect(row, &QPushButton::clicked, this, [this, id] {
            // The handler runs while the sheet is still open and must not delete it directly,
            // because `accept` is called on it next.
            m_onPick(id);
            accept();
        });
        rows->addWidget(row);
    }
    // Takes the spare height, so that a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(inner);
    // Measured once the rows are in place. A content height of 90 gives a minimum of 90, while 500
    // gives 280, which is also the maximum, so the rest scrolls.
    scroll->setMinimumHeight(std::min(280, inner->sizeHint().height()));
    scroll->setMaximumHeight(280);
    column->addWidget(scroll);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("settings.agents.sendToRoom.cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    column->addLayout(footer);
}

QString SendToRoomSheet::rowText(const QString &personaName,
                                 const PersonaLibraryController::RoomChoice &room)
{
    // A room "Launch" with team "Core" reads "Launch", then "Joins Core" on the second line.
    const QString joins = room.teamName
        ? QStringLiteral("Joins %1").arg(*room.teamName)
        : QStringLiteral("No team yet: %1 leads a new one").arg(personaName);
    return room.title + QStringLiteral("\n") + joins;
}
