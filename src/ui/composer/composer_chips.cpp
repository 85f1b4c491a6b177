/*
 * Builds the composer's chips for mentions and attachments, and the rows of its cards for picking
 * an agent or a recipe. The free functions read their data once and return a new widget without a
 * parent, which the caller has to place; a later change of presence or upload status calls for a
 * new widget. Dot colour, caption and avatar state all derive from one presence computation, so
 * they agree when given the same agent, state and time. The rows share ComposerCardRow, which
 * paints hover, press and highlight beneath the content.
 */
#include "composer_chips.h"

#include "api/artifact_ref.h"
#include "discussion/feed_labels.h"
#include "discussion/sender_avatar_style.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/agents/agent_avatar.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include "tallowin_kit/iso8601_date_parser.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int chipAvatarSide = 22;
// Shrinks the avatar and its dot alike inside a mention chip: 22 × 0.75 = 16.5, rounded to 17, and
// 7 × 0.75 = 5.25 for the dot.
constexpr qreal chipScale = 0.75;
constexpr int cardAvatarSide = 22;
constexpr qreal dotDiameter = 7;

// Combines the agent's stored online flag and last-seen time with the live state. Presence in this
// code goes through here, which keeps dot, avatar and caption consistent. An agent without a
// last-seen time leaves `lastSeen` empty.
AgentPresence chipPresence(const DiscussionAgent &agent, AgentLiveState state)
{
    std::optional<QDateTime> lastSeen;
    if (agent.lastSeenAt)
        lastSeen = TallowinKit::ISO8601DateParser::parse(QStringView(*agent.lastSeenAt));
    return livePresence(AgentPresence {agent.isOnline(), lastSeen}, state);
}

// The components are fractions from 0 to 1, not bytes: {1, 0, 0} is full red.
QColor rgbColor(const std::array<double, 3> &rgb)
{
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

// The avatar with its presence dot at the bottom-trailing corner.
QWidget *avatarWithDot(const DiscussionAgent &agent, AgentLiveState state, int side, qreal dot,
                       const QDateTime &now, const PersonaReading *recipes)
{
    // The holder has no layout, because the dot has to overlap the avatar and both are placed by
    // hand. Its mouse transparency covers its children as well, so clicks go to the chip or row
    // behind it.
    auto *holder = new QWidget;
    holder->setFixedSize(side, side);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *avatar = new AgentAvatar(agent.agentId, agent.displayName, agent.avatarColor, side,
                                   chipPresence(agent, state).isOnline, std::nullopt, holder);
    avatar->setRecipes(recipes);
    avatar->setGeometry(0, 0, side, side);
    // Room for the circle plus its 1.5-pixel ring, in whole pixels: 7 + 1.5 = 8.5 gives 9, and
    // 5.25 + 1.5 = 6.75 gives 7.
    const int dotSide = qCeil(dot + 1.5);
    // Created after the avatar, since later siblings are stacked on top.
    auto *presence
        = new ComposerPresenceDot(composerPresenceColor(agent, state, now, holder), dot, holder);
    presence->setObjectName(QStringLiteral("composer.chipDot"));
    // One pixel further out than flush with the corner: with side 22 and dotSide 9 the dot starts
    // at 14 instead of 13.
    presence->setGeometry(side - dotSide + 1, side - dotSide + 1, dotSide, dotSide);
    return holder;
}

QWidget *statusSymbol(const QString &symbol)
{
    auto *view = new TWSymbolView(symbol, 11);
    view->setColor(Tokens::ink);
    return view;
}

} // namespace

// The colour is resolved by the caller and fixed here, while the ring's colour is resolved at each
// paint.
ComposerPresenceDot::ComposerPresenceDot(const QColor &color, qreal diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ComposerPresenceDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QRect's centre is a whole pixel index. In a square 9 wide it is 4, and the added 0.5 gives
    // the true middle, 4.5; a circle of diameter 7 then spans 1 to 8.
    const QRectF circle(QPointF(rect().center()) + QPointF(0.5, 0.5)
                            - QPointF(m_diameter / 2, m_diameter / 2),
                        QSizeF(m_diameter, m_diameter));
    painter.setBrush(m_color);
    // The ring in the surface colour sets the dot off from the avatar. The pen is centred on the
    // circle's edge, so 0.75 lies outside it on each side, which the extra 1.5 in avatarWithDot()
    // allows for.
    painter.setPen(QPen(Tokens::surface.resolve(this), 1.5));
    painter.drawEllipse(circle);
}

// A presence line without a colour of its own falls back to the tertiary ink as `widget` resolves
// it. Pass the same `now` as for the caption, so that both describe the same moment.
QColor composerPresenceColor(const DiscussionAgent &agent, AgentLiveState state,
                             const QDateTime &now, const QWidget *widget)
{
    const PresenceLine line = presenceLine(chipPresence(agent, state), now);
    return line.color ? rgbColor(*line.color) : Tokens::inkTertiary.resolve(widget);
}

QString composerPresenceCaption(const DiscussionAgent &agent, AgentLiveState state,
                                const QDateTime &now)
{
    return presenceLine(chipPresence(agent, state), now).text;
}

// The chip does not remove itself: a click on its button only calls `onRemove`, and the caller has
// to update its list and drop the widget.
QWidget *mentionChip(const DiscussionAgent &agent, AgentLiveState state, const QDateTime &now,
                     const PersonaReading *recipes, std::function<void()> onRemove)
{
    const SenderAvatarStyle style = senderAvatarStyle(agent.displayName, agent.avatarColor, true);
    // An agent's own colour fills both entries of the pair with the same value, {1, 0, 0} becoming
    // #ff0000 twice. Without one, the chip uses the secondary ink token.
    const DynamicColor chipColor = style.color
        ? DynamicColor {rgbColor(*style.color).name(), rgbColor(*style.color).name()}
        : Tokens::inkSecondary;
    auto *chip = new ComposerFrame(chipColor, std::nullopt, -1);
    chip->setObjectName(QStringLiteral("composer.mentionChip.") + accessibilitySlug(agent.agentId));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(avatarWithDot(agent, state, qRound(chipAvatarSide * chipScale),
                                 dotDiameter * chipScale, now, recipes));
    row->addWidget(new TWText(agent.displayName, Tokens::typeCaption, chipColor));
    auto *remove
        = new ComposerSymbolButton(QStringLiteral("xmark.circle.fill"), 12, Tokens::inkTertiary);
    // The prefix differs from the chip's own object name, so the button and its chip can be looked
    // up separately for the same agent.
    remove->setObjectName(QStringLiteral("composer.chip.") + accessibilitySlug(agent.agentId));
    remove->setAccessibleName(QStringLiteral("Remove ") + agent.displayName);
    // With the chip as context, the connection and the stored callback end when the chip is
    // destroyed.
    QObject::connect(remove, &QAbstractButton::clicked, chip, std::move(onRemove));
    row->addWidget(remove);
    return chip;
}

// Uploading and finished files both show their size, so the text stays the same when an upload
// completes and only the leading symbol changes. An unknown size gives an empty text.
QString attachmentStatusText(const PendingAttachment &item)
{
    switch (item.status) {
    case PendingAttachment::Status::Queued:
        return QStringLiteral("Waiting");
    case PendingAttachment::Status::Reading:
        return QStringLiteral("Reading\u2026");
    case PendingAttachment::Status::Uploading:
    case PendingAttachment::Status::Done:
        return item.size ? formatByteCount(*item.size) : QString();
    case PendingAttachment::Status::Failed:
        return item.failure;
    }
    // Reached only for a value outside the listed statuses. Leaving out a default case lets the
    // compiler warn when a new status is not handled.
    return QString();
}

QWidget *attachmentChip(const PendingAttachment &item, std::function<void()> onRemove)
{
    const bool failed = item.status == PendingAttachment::Status::Failed;
    auto *chip
        = new ComposerFrame(failed ? Tokens::inkTertiary : Tokens::hairline, std::nullopt, -1);
    // Every attachment chip has this same object name, so it does not identify one particular
    // file.
    chip->setObjectName(QStringLiteral("composer.attachment"));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    // The three unfinished statuses share the spinner; the status text tells them apart. A status
    // without a case here would leave the chip with no leading symbol.
    switch (item.status) {
    case PendingAttachment::Status::Queued:
    case PendingAttachment::Status::Reading:
    case PendingAttachment::Status::Uploading:
        row->addWidget(new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent));
        break;
    case PendingAttachment::Status::Done:
        row->addWidget(statusSymbol(QStringLiteral("paperclip")));
        break;
    case PendingAttachment::Status::Failed:
        row->addWidget(statusSymbol(QStringLiteral("exclamationmark.triangle")));
        break;
    }
    auto *name = new TWText(item.filename, Tokens::typeCaption, Tokens::ink);
    name->setObjectName(QStringLiteral("composer.attachment.name"));
    row->addWidget(name);
    auto *status = new TWText(attachmentStatusText(item), Tokens::typeCaption, Tokens::inkTertiary);
    status->setObjectName(QStringLiteral("composer.attachment.status"));
    row->addWidget(status);
    auto *remove
        = new ComposerSymbolButton(QStringLiteral("xmark.circle.fill"), 12, Tokens::inkTertiary);
    // Names the file, because the remove buttons of several chips are otherwise alike to a screen
    // reader.
    remove->setAccessibleName(QStringLiteral("Remove ") + item.filename);
    QObject::connect(remove, &QAbstractButton::clicked, chip, std::move(onRemove));
    row->addWidget(remove);
    return chip;
}

ComposerCardRow::ComposerCardRow(QWidget *parent)
    : QAbstractButton(parent)
{
    // Clicking a row does not take the keyboard focus, so typing can go on where it was. The row
    // picked from the keyboard is marked through setHighlighted() instead.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the hover events that event() turns into repaints; without them the wash would
    // not follow the pointer reliably.
    setAttribute(Qt::WA_Hover);
    // Must stay a QHBoxLayout: the row builders below cast layout() to that type without a check.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
}

QSize ComposerCardRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(0, 30);
}

// Only asks for a repaint and still passes the event on, so normal button handling is unaffected.
bool ComposerCardRow::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void ComposerCardRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    // The highlight is otherwise only painted, so this description is what tells assistive
    // technology about it.
    setAccessibleDescription(highlighted ? QStringLiteral("selected") : QString());
    update();
}

// Highlight and pointer wash are separate layers. A highlighted row under the pointer gets the
// accent tint at 0.14 and then the ink wash at 0.06, or 0.10 while pressed; a row in neither state
// paints nothing and shows what lies behind it.
void ComposerCardRow::paintEvent(QPaintEvent *)
{
    if (!underMouse() && !isDown() && !m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Tokens::accent.resolve(this), 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (!underMouse() && !isDown())
        return;
    QColor wash = Tokens::ink.resolve(this);
    wash.setAlphaF(isDown() ? 0.10F : 0.06F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

ComposerCardRow *mentionRow(const DiscussionAgent &agent, AgentLiveState state,
                            const QDateTime &now, const PersonaReading *recipes)
{
    auto *row = new ComposerCardRow;
    row->setObjectName(QStringLiteral("composer.mention.") + accessibilitySlug(agent.agentId));
    // Computed once for both the accessible name and the visible text, so the two cannot differ.
    const QString caption = composerPresenceCaption(agent, state, now);
    row->setAccessibleName(agent.displayName + QStringLiteral(", ") + caption);
    auto *line = static_cast<QHBoxLayout *>(row->layout());
    line->addWidget(avatarWithDot(agent, state, cardAvatarSide, dotDiameter, now, recipes));
    auto *name = new TWText(agent.displayName, Tokens::typeCallout, Tokens::ink);
    // Lets clicks and hover on the text reach the row, which is the actual button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(name);
    auto *presence = new TWText(caption, Tokens::typeCaption, Tokens::inkTertiary);
    presence->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(presence);
    line->addStretch(1);
    return row;
}

ComposerCardRow *recipeRow(const WorkflowRecipe &recipe)
{
    auto *row = new ComposerCardRow;
    row->setObjectName(QStringLiteral("composer.recipe.") + accessibilitySlug(recipe.id));
    row->setAccessibleName(recipe.name);
    auto *line = static_cast<QHBoxLayout *>(row->layout());
    auto *symbol = new TWSymbolView(QStringLiteral("list.number"), 13);
    symbol->setColor(Tokens::inkSecondary);
    // Same width as the avatar in a mention row, so the names line up in both kinds of row.
    symbol->setFixedWidth(22);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(symbol);
    auto *name = new TWText(recipe.name, Tokens::typeCallout, Tokens::ink);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(name);
    // The number of steps shown is the number of the recipe's phases.
    auto *steps = new TWText(ComposerViewModel::stepCountText(recipe.phases.size()),
                             Tokens::typeCaption, Tokens::inkTertiary);
    steps->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(steps);
    line->addStretch(1);
    return row;
}

ComposerCardRow *createRecipeRow(const QString &label)
{
    auto *row = new ComposerCardRow;
    // A fixed name, since this row stands for no existing recipe and has no id to build one from.
    row->setObjectName(QStringLiteral("composer.recipeCreate"));
    row->setAccessibleName(label);
    auto *line = static_cast<QHBoxLayout *>(row->layout());
    auto *symbol = new TWSymbolView(QStringLiteral("plus.circle"), 13);
    symbol->setColor(Tokens::accent);
    symbol->setFixedWidth(22);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(symbol);
    auto *text = new TWText(label, Tokens::typeCallout, Tokens::accent);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(text);
    // Takes up the spare width, which keeps the symbol and label together at the leading edge.
    line->addStretch(1);
    return row;
}
