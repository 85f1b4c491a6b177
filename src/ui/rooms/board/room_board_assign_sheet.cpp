/*
 * Builds a window-modal sheet of agent tiles, three to a row, from what the view model offers. The
 * constructor makes only the frame, so the card title and the grid stay empty until refresh is
 * called. A refresh always updates the title but rebuilds the tiles only when their list has
 * changed. A click on a tile passes its agent id to the model, and a rejected dialog cancels the
 * pending assignment there; the sheet itself changes no card.
 */
#include "ui/rooms/board/room_board_assign_sheet.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

RoomBoardAssigneeTile::RoomBoardAssigneeTile(const RoomBoardViewModel::AssigneeTile &tile,
                                             const PersonaReading *recipes, QWidget *parent)
    : QAbstractButton(parent)
    , m_tile(tile)
{
    setObjectName(QStringLiteral("board.assignee.") + accessibilitySlug(tile.agent.agentId));
    setAccessibleName(tile.accessibleLabel);
    setToolTip(plainToolTip(tile.help));
    setCursor(Qt::PointingHandCursor);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 8, 6, 8);
    stack->setSpacing(6);
    auto *avatar = new AgentAvatar(tile.agent.agentId, tile.agent.displayName,
                                   tile.agent.avatarColor, 40, tile.online);
    avatar->setRecipes(recipes);
    // The avatar and the labels below let mouse events through, so a click anywhere on the tile
    // reaches the button itself.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new TWText(tile.agent.displayName, Tokens::typeBadge, Tokens::ink);
    name->setWeight(QFont::DemiBold);
    // Both halves of the dynamic colour are the same tint, so the role line doesn't change with
    // the colour scheme.
    auto *role = new TWText(tile.roleLine, TypeToken {10, QFont::Normal},
                            DynamicColor {tint().name(), tint().name()});
    auto *running
        = new TWText(tile.runningLine, TypeToken {10, QFont::Normal}, Tokens::inkTertiary);
    for (TWText *line : {name, role, running}) {
        line->setElided(true);
        line->setAlignment(Qt::AlignHCenter);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(line);
    }
    if (!tile.online) {
        // An effect on the tile covers its children too, so avatar, text and outline fade
        // together.
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.6);
        setGraphicsEffect(dim);
    }
}

QColor RoomBoardAssigneeTile::tint() const
{
    // An agent without a colour gets the accent as the dark scheme has it, whatever scheme is in
    // use.
    return m_tile.agent.avatarColor ? colorFromHex(*m_tile.agent.avatarColor)
                                    : Tokens::accent.resolve(ColorScheme::Dark);
}

void RoomBoardAssigneeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = m_tile.coordinator ? 1.5 : 1.0;
    painter.setPen(QPen(m_tile.coordinator ? tint() : Tokens::hairline.resolve(this), stroke));
    painter.setBrush(Tokens::card.resolve(this));
    // A pen is centred on its path, so the rectangle moves in by half the stroke, 0.75 for a
    // coordinator and 0.5 otherwise, to keep the outline from being cut off.
    const qreal inset = stroke / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

RoomBoardAssignSheet::RoomBoardAssignSheet(RoomBoardViewModel &model, const PersonaReading *recipes,
                                           QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_recipes(recipes)
    , m_cardTitle(new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary))
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("board.assignSheet"));
    setWindowTitle(QStringLiteral("Who takes this?"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    auto *question = new TWText(QStringLiteral("Who takes this?"), Tokens::typeBody, Tokens::ink);
    question->setWeight(QFont::DemiBold);
    header->addWidget(question);
    m_cardTitle->setElided(true);
    header->addWidget(m_cardTitle);
    stack->addLayout(header);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);
    // Equal stretch keeps the columns alike, so a single tile in the last row doesn't grow to fill
    // it.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 1);
    stack->addLayout(m_grid);
    auto *footer = new QHBoxLayout;
    auto *note = new TWText(
        QStringLiteral("They're assigned it and messaged here, so it becomes real work."),
        Tokens::typeBadge, Tokens::inkTertiary);
    note->setWordWrap(true);
    footer->addWidget(note, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("board.assignSheet.cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    stack->addLayout(footer);
    // Cancel, Escape and the window's close button all end in reject, so this one connection
    // covers every way of backing out.
    connect(this, &QDialog::rejected, &m_model, &RoomBoardViewModel::cancelAssign);
}

void RoomBoardAssignSheet::refresh()
{
    const std::optional<QString> title = m_model.pendingAssignTitle();
    m_cardTitle->setText(title.value_or(QString()));
    m_cardTitle->setVisible(title.has_value());
    const QList<RoomBoardViewModel::AssigneeTile> tiles = m_model.assigneeTiles();
    // The title is set before this test because another card can wait with the same cast. Keeping
    // equal tiles preserves their hover and focus.
    if (tiles == m_shown)
        return;
    m_shown = tiles;
    // Deleting the buttons also takes them out of the grid. Pointers obtained from tiles() are
    // invalid after a rebuild.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const RoomBoardViewModel::AssigneeTile &tile : tiles) {
        auto *button = new RoomBoardAssigneeTile(tile, m_recipes);
        // The id is captured by value, since the loop's tile reference is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this,
                [this, id = tile.agent.agentId] { m_model.chooseAssignee(id); });
        // The size before the append is the new tile's index: the fifth tile sees 4 and lands in
        // row 1, column 1.
        m_grid->addWidget(button, int(m_tiles.size()) / 3, int(m_tiles.size()) % 3);
        m_tiles.append(button);
    }
}

void RoomBoardAssignSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));
}
