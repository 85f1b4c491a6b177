/*
 * Supplies the widgets and wording of a community gallery: persona cards, rows for submissions,
 * and a grid that lays cards out in equal columns. Data flows one way, from a store record through
 * setCard or setSubmission into child widgets that start blank, so one widget can be given new
 * records over time. Clicks on a card go back out through the callbacks it was built with,
 * carrying the card it last received. The grid has no QLayout; one routine, place, both measures
 * and positions its cards, which keeps the reported height and the real arrangement in step.
 */
#include "community_gallery_parts.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace CommunityGallery {

StatusPill statusPill(const QString &status)
{
    if (status == QLatin1String("pending"))
        return {QStringLiteral("In review"), TWStatus::Info};
    if (status == QLatin1String("published"))
        return {QStringLiteral("Published"), TWStatus::Success};
    if (status == QLatin1String("rejected"))
        return {QStringLiteral("Rejected"), TWStatus::Error};
    // A status not listed above still gets a neutral pill, with its first letter raised:
    // "archived" reads "Archived". The check for empty text keeps label[0] in range.
    QString label = status;
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return {label, TWStatus::Info};
}

QString byline(const CommunityStore::Card &card)
{
    // A card with the handle "sam" reads "by @sam", one without reads "by the community"; either
    // is followed by a middle dot and the preferred model.
    const QString author = card.authorHandle ? QStringLiteral("@") + *card.authorHandle
                                             : QStringLiteral("the community");
    return QStringLiteral("by ") + author + QStringLiteral(" \u00B7 ") + card.recipe.model.prefers;
}

// Gives a line only for a rejected submission with notes that are not empty; otherwise the caller
// shows something else, as SubmissionRow does with the role. The notes are tested for presence
// before they are dereferenced.
std::optional<QString> rejectionLine(const CommunityStore::Submission &submission)
{
    if (submission.status != QLatin1String("rejected") || !submission.reviewNotes
        || submission.reviewNotes->isEmpty())
        return std::nullopt;
    return QStringLiteral("Rejected \u2014 ") + *submission.reviewNotes;
}

PersonaAvatar::PersonaAvatar(int side, bool ringed, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_ringed(ringed)
{
    setFixedSize(side, side);
}

void PersonaAvatar::setPersona(const AgentRecipe &persona)
{
    m_avatar = persona.avatar;
    m_name = persona.name;
    m_colorHex = persona.colorHex;
    update();
}

void PersonaAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the ring, whose 1.5-pixel pen reaches 0.75 pixels
    // outside the circle.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(circle);
    const qreal ratio = devicePixelRatioF();
    // The picture is requested in device pixels to stay sharp: a side of 30 gives a circle 28
    // wide, so 56 pixels at a ratio of 2. A null picture leads to the initial on the persona's
    // colour.
    const QImage picture = agentAvatarPicture(m_avatar, qCeil(circle.width() * ratio));
    const QColor colour = colorFromHex(m_colorHex);
    painter.save();
    painter.setClipPath(clip);
    if (!picture.isNull()) {
        painter.drawImage(circle, picture);
    } else {
        painter.fillRect(circle, colour);
        painter.setPen(Qt::white);
        QFont font = kitFont(Tokens::typeCaption, QFont::DemiBold);
        painter.setFont(font);
        painter.drawText(circle, Qt::AlignCenter, m_name.left(1).toUpper());
    }
    // Drops the clip before the ring is drawn; otherwise the ring's outer half would be cut away.
    painter.restore();
    if (m_ringed) {
        QColor ring = colour;
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
}

SheetButton::SheetButton(const QString &text, Look look, const TypeToken &type, QWidget *parent)
    : QPushButton(literalButtonText(text), parent)
    , m_look(look)
    , m_tint(look == Look::Borderless ? Tokens::accent : Tokens::ink)
{
    setCursor(Qt::PointingHandCursor);
    // Keeps the button from being triggered by Enter in a dialog, where push buttons are otherwise
    // auto-default.
    setAutoDefault(false);
    setFont(kitFont(type));
    restyle();
}

// Shows on the bordered and borderless looks; the prominent one is always filled with the accent.
void SheetButton::setTint(const DynamicColor &tint)
{
    m_tint = tint;
    restyle();
}

void SheetButton::restyle()
{
    // A style sheet fixes the button's own palette, so the scheme is read from its window.
    const ColorScheme scheme = schemeOf(window());
    const QColor tint = kitButtonColors(KitButtonLook::Borderless, m_tint, scheme).label;
    QString sheet;
    switch (m_look) {
    case Look::Bordered:
        sheet = kitButtonStyle(KitButtonLook::Bordered, m_tint, scheme);
        break;
    case Look::Prominent:
        sheet = kitButtonStyle(KitButtonLook::Filled, Tokens::accent, scheme);
        break;
    case Look::Borderless:
        // A disabled borderless button keeps its tint: "Adopted" reads in the success colour.
        sheet = QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                               " padding: 2px 4px; }"
                               "QPushButton:disabled { color: %1; }")
                    .arg(tint.name());
        break;
    }
    // Setting a style sheet makes Qt restyle the widget, so an identical one is skipped.
    if (sheet == styleSheet())
        return;
    // setStyleSheet can raise PaletteChange on this button before it returns. The flag makes
    // changeEvent ignore that event, which would otherwise call restyle from inside itself.
    m_restyling = true;
    setStyleSheet(sheet);
    m_restyling = false;
}

void SheetButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_restyling)
        restyle();
}

LikeButton::LikeButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(kitFont(Tokens::typeCaption));
    // The button can be reached with Tab, but a mouse click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// The only place the heart's state changes: a click does not toggle it, so it stays as it was
// until new figures are set.
void LikeButton::setLikes(bool liked, int count)
{
    m_liked = liked;
    m_count = count;
    setAccessibleName(QStringLiteral("%1, %2 likes").arg(liked ? "Liked" : "Like").arg(count));
    // The count sets the width, so going from 9 to 10 likes needs the layout to ask for the size
    // again.
    updateGeometry();
    update();
}

QSize LikeButton::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(QString::number(m_count));
    // A 14-pixel heart, a 4-pixel gap, the digits and 2 spare pixels: digits 20 wide give 40.
    // paintEvent starts the text at 18, the same 14 + 4, so the two must change together.
    return {14 + 4 + text + 2, std::max(18, fontMetrics().height())};
}

void LikeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor tint = (m_liked ? likedTint : Tokens::inkTertiary).resolve(this);
    const QString symbol = m_liked ? QStringLiteral("heart.fill") : QStringLiteral("heart");
    const int top = (height() - 14) / 2;
    painter.drawPixmap(QPoint(0, top), kitIconPixmap(symbol, 14, tint, devicePixelRatioF()));
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::number(m_count));
}

CardView::CardView(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_avatar = new PersonaAvatar(30, true, this);
    top->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink, this);
    m_name->setWeight(QFont::DemiBold);
    m_name->setElided(true);
    m_role = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_role->setElided(true);
    names->addWidget(m_name);
    names->addWidget(m_role);
    top->addLayout(names, 1);
    column->addLayout(top);

    m_byline = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_byline->setElided(true);
    column->addWidget(m_byline);

    auto *actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(12);
    m_like = new LikeButton(this);
    actionsRow->addWidget(m_like);
    auto *installs = new QHBoxLayout;
    installs->setSpacing(4);
    auto *arrow = new TWSymbolView(QStringLiteral("arrow.down.circle"), 14, this);
    arrow->setColor(Tokens::inkTertiary);
    m_installs = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    installs->addWidget(arrow, 0, Qt::AlignVCenter);
    installs->addWidget(m_installs);
    actionsRow->addLayout(installs);
    actionsRow->addStretch(1);
    m_adopt = new SheetButton(QStringLiteral("Adopt"), SheetButton::Look::Borderless,
                              TypeToken {Tokens::typeCaption.size, QFont::DemiBold}, this);
    actionsRow->addWidget(m_adopt);
    column->addLayout(actionsRow);

    // The lambdas read m_card at the moment of the click, so after setCard they pass the new card
    // without being connected again.
    connect(m_like, &QAbstractButton::clicked, this, [this] { m_actions.like(m_card); });
    connect(m_adopt, &QPushButton::clicked, this, [this] { m_actions.adopt(m_card); });
}

void CardView::setCard(const CommunityStore::Card &card, bool adopted)
{
    m_card = card;
    m_avatar->setPersona(card.recipe);
    m_name->setText(card.recipe.name);
    m_role->setText(card.recipe.role);
    m_byline->setText(CommunityGallery::byline(card));
    m_like->setLikes(card.likedByMe, card.likeCount);
    m_installs->setText(QString::number(card.installCount));
    // Label, tint and enabled state are set for both cases, so a widget that showed an adopted
    // card goes back to a working "Adopt" for the next one.
    m_adopt->setText(adopted ? QStringLiteral("Adopted") : QStringLiteral("Adopt"));
    m_adopt->setTint(adopted ? Tokens::success : Tokens::accent);
    m_adopt->setEnabled(!adopted);
}

void CardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::card.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

SubmissionRow::SubmissionRow(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_avatar = new PersonaAvatar(26, false, this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink, this);
    m_name->setWeight(QFont::Medium);
    m_detail = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    m_detail->setElided(true);
    lines->addWidget(m_name);
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);
    m_pill = new TWStatusPill(QString(), TWStatus::Info, this);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
}

void SubmissionRow::setSubmission(const CommunityStore::Submission &submission)
{
    m_avatar->setPersona(submission.recipe);
    m_name->setText(submission.recipe.name);
    // Both branches set the colour as well as the text; otherwise a row reused after a rejection
    // would show a role in the warning colour.
    if (const std::optional<QString> rejected = rejectionLine(submission)) {
        m_detail->setText(*rejected);
        m_detail->setColor(Tokens::warning);
    } else {
        m_detail->setText(submission.recipe.role);
        m_detail->setColor(Tokens::inkTertiary);
    }
    const StatusPill pill = statusPill(submission.status);
    m_pill->setStatus(pill.label, pill.tone);
}

CardGrid::CardGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts call heightForWidth only when the size policy says that height depends on width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::setCards(const QList<CardView *> &cards)
{
    m_cards = cards;
    for (CardView *card : m_cards) {
        card->setParent(this);
        // setParent hides a widget, even when the parent stays the same, so each card has to be
        // shown again.
        card->show();
    }
    // Placed at once because the grid's width may not change, in which case no resize event would
    // come to do it. updateGeometry then has the parent layout ask for the new height.
    place(width(), true);
    updateGeometry();
}

std::pair<int, int> CardGrid::columns(int width)
{
    // n columns need n * minColumn + (n - 1) * spacing, and adding one spacing to both sides gives
    // this division. If minColumn were 200 and spacing 10, a width of 620 would give 630 / 210 = 3
    // columns of (620 - 20) / 3 = 200.
    const int count = std::max(1, (width + spacing) / (minColumn + spacing));
    const int share = (width - spacing * (count - 1)) / count;
    // The clamp wins over the width: a grid narrower than minColumn still gets one column of
    // minColumn, and shares above maxColumn leave space at the right.
    return {count, std::clamp(share, minColumn, maxColumn)};
}

// Walks the cards row by row and returns the total height, moving them only when apply is true.
// Measuring and placing share this loop so that heightForWidth can't disagree with what is drawn.
int CardGrid::place(int width, bool apply) const
{
    // Without this an empty grid would return minus one spacing from the last line.
    if (m_cards.isEmpty())
        return 0;
    const auto [count, columnWidth] = columns(width);
    int y = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += count) {
        int rowHeight = 0;
        // The tallest card sets the row's height, so the whole row is measured before any card in
        // it is placed. The bound stops a last row that is not full from reading past the list.
        for (qsizetype i = start; i < std::min(m_cards.size(), start + count); ++i)
            rowHeight = std::max(rowHeight, m_cards[i]->sizeHint().height());
        for (qsizetype i = start; i < std::min(m_cards.size(), start + count); ++i) {
            if (apply)
                m_cards[i]->setGeometry(int(i - start) * (columnWidth + spacing), y, columnWidth,
                                        rowHeight);
        }
        y += rowHeight + spacing;
    }
    // Takes off the gap added after the last row: rows of 100, 120 and 100 with a spacing of 10
    // bring y to 350, and the height is 340.
    return y - spacing;
}

int CardGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize CardGrid::sizeHint() const
{
    // Before the grid has a useful width, the height is worked out for a single column at least
    // minColumn wide.
    return {minColumn, heightForWidth(std::max(width(), minColumn))};
}

QSize CardGrid::minimumSizeHint() const
{
    return {minColumn, 0};
}

void CardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Children are placed by hand, so every new width has to run the placement again.
    place(event->size().width(), true);
}

} // namespace CommunityGallery
