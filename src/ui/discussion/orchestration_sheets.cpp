/*
 * Builds two fixed-size dialogs, one listing decisions and one listing dispatch templates, on a
 * shared frame. The frame's constructor lays out the header and divider, and whatever setContent
 * receives fills the space below. Each dialog owns a model: the first show asks it to load, its
 * changed signal leads to modelChanged, and that rebuilds the content when the phase or the list
 * differs from what was last built. A rebuild first offers the phase to showPhase and creates
 * cards only when that declines. The template dialog also updates its Apply buttons on each
 * change, without rebuilding the cards for it.
 */
#include "orchestration_sheets.h"
#include "foundation/hook.h"

#include "transcript_chrome.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int sheetInset = 16;
constexpr int cardInset = 8;
constexpr qreal cardRadius = 8;

// A row of the sheets' lists: the surface colour in a rounded rectangle outlined in the border
// colour.
class SheetCard : public QWidget
{
public:
    explicit SheetCard(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.setBrush(Tokens::surface.resolve(this));
        // The 1-wide pen is centred on the path, so the half-unit inset keeps the whole outline
        // inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100; without the inset its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius,
                                cardRadius);
    }
};

// The decision's status in a capsule: its colour at 16 % under the text in that colour.
class StatusBadge : public QWidget
{
public:
    StatusBadge(const QString &text, DynamicColor color, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(std::move(color))
    {
        // The font has to be the one used for painting, because sizeHint measures the text with
        // font() and the fixed size policy then holds the badge to that size.
        setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Leaves 6 on each side of the text and 2 above and below it. Text measuring 50 by 13
        // gives a badge of 62 by 17, which the paint code rounds with a radius of 8.5.
        return {metrics.horizontalAdvance(m_text) + 12, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved on each paint rather than stored, so a repaint is enough to pick
        // up a changed appearance. Only the fill copy is made translucent; the text resolves the
        // colour again at full strength.
        QColor fill = m_color.resolve(this);
        fill.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(m_color.resolve(this));
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    DynamicColor m_color;
};

// A symbol beside a text, both in one colour and font.
QWidget *symbolLabel(const QString &symbol, const QString &text, const TypeToken &type,
                     QFont::Weight weight, const DynamicColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *glyph = new TWSymbolView(symbol, int(type.size), row);
    glyph->setColor(color);
    auto *label = new TWText(text, type, color, row);
    label->setWeight(weight);
    layout->addWidget(glyph);
    layout->addWidget(label);
    row->setAccessibleName(text);
    return row;
}

// A scroll view with its scroll bar shown, around a column of cards 8 apart.
QScrollArea *cardList(QVBoxLayout *&column)
{
    // Has no parent yet: the caller must pass it to setContent, whose layout adopts it. The cards'
    // layout goes back through the reference parameter, since the scroll area itself offers no
    // direct way to add cards.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 6, 0); // clear of the scroll bar
    column->setSpacing(8);
    // Comes after the layout is installed on the list, as QScrollArea requires; from here the
    // scroll area owns the list.
    scroll->setWidget(list);
    return scroll;
}

// Builds one card from a record, with the model's static helpers supplying the texts. A superseded
// decision keeps its place in the list but gets a struck-through title and a muted title and
// badge. The rationale and the supersedes line are optional, and a missing one adds no widget, so
// the card shrinks to the rows it has. The card is returned without a parent, for the caller to
// put in a layout.
QWidget *decisionRow(const DecisionRecord &record)
{
    const bool superseded = DecisionsSheetModel::isSuperseded(record);
    auto *card = new SheetCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    column->setSpacing(4);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *title = new TWText(record.title, Tokens::typeBody,
                             superseded ? Tokens::inkTertiary : Tokens::ink);
    title->setWeight(QFont::Medium);
    title->setWordWrap(true);
    if (superseded) {
        // The strike-out goes onto a copy of the font already set, so the size and the medium
        // weight chosen above are kept. It must therefore follow setWeight.
        QFont struck = title->font();
        struck.setStrikeOut(true);
        title->setFont(struck);
    }
    titleLine->addWidget(title, 1, Qt::AlignTop);
    // Comes on top of the layout's own spacing of 8, leaving 16 between the title and the badge.
    titleLine->addSpacing(8);
    titleLine->addWidget(new StatusBadge(DecisionsSheetModel::badgeText(record),
                                         superseded ? Tokens::inkTertiary : Tokens::success, card),
                         0, Qt::AlignTop);
    column->addLayout(titleLine);

    if (const auto rationale = DecisionsSheetModel::rationaleLine(record))
        column->addWidget(
            new TWClampedText(*rationale, Tokens::typeCaption, Tokens::inkSecondary, 3, card));
    if (const auto supersedes = DecisionsSheetModel::supersedesLine(record))
        column->addWidget(new TWText(*supersedes, Tokens::typeBadge, Tokens::inkTertiary, card));
    return card;
}

} // namespace

// Sets up everything that stays the same while the phases change; the content area remains empty
// until a derived constructor fills it. The shimmer clock is kept by reference and handed to each
// loading placeholder, so it must outlive the sheet. With an inset of 16 on both sides, a sheet
// 400 wide leaves 368 for its content.
OrchestrationSheet::OrchestrationSheet(QSize size, const QString &symbol, const QString &title,
                                       const QString &subtitle, const QString &closeName,
                                       std::function<void()> onClose, ShimmerClock &shimmer,
                                       QWidget *parent)
    : QDialog(parent)
    , m_shimmer(shimmer)
{
    setFixedSize(size);
    setWindowTitle(title);
    setAutoFillBackground(true);
    applyBackground();

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    m_column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(
        symbolLabel(symbol, title, Tokens::typeCallout, QFont::DemiBold, Tokens::ink, this));
    auto *subtitleLabel = new TWText(subtitle, Tokens::typeCaption, Tokens::inkTertiary, this);
    // The sheet cannot widen, so a long scope or discussion name is shortened here instead of
    // pushing the close button out.
    subtitleLabel->setElided(true);
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    m_close = TranscriptChrome::symbolButton(QStringLiteral("xmark.circle.fill"), 15,
                                             Tokens::inkTertiary, closeName, this);
    // Tells the opener, then leaves whatever it does, as Escape and the window's close do.
    connect(m_close, &QPushButton::clicked, this,
            [this, onClose = Hook<void()>(std::move(onClose))] { leaveSheet(*this, onClose); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    m_column->addLayout(header);
    m_column->addWidget(new TranscriptChrome::Divider(this));
}

// Swaps the widget under the divider. The argument must be a new widget, never the one already
// shown, because the old one is always scheduled for deletion.
void OrchestrationSheet::setContent(QWidget *content)
{
    if (m_content) {
        m_column->removeWidget(m_content);
        // Hidden at once, since deletion waits for the event loop and the old content would
        // otherwise stay visible with the new. The delay also lets a button inside the old content
        // finish its click handler when that click led to the replacement.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content, 1);
}

// A true result means the content has been set and the caller must stop; false means the phase is
// ready with a non-empty list and the caller still has to call setContent. The empty flag counts
// only in the ready phase, so an empty list during loading shows the skeleton rather than the
// empty state. The retry callback is consumed only by the failed branch.
bool OrchestrationSheet::showPhase(const OrchestrationSheetPhase &phase, bool empty,
                                   const TWCardSkeleton::Options &loading,
                                   const QString &failedTitle, const TWEmptyState::Options &nothing,
                                   std::function<void()> retry)
{
    switch (phase.kind) {
    case OrchestrationSheetPhase::Kind::Loading:
        setContent(new TWCardSkeleton(m_shimmer, loading));
        return true;
    case OrchestrationSheetPhase::Kind::Failed:
        setContent(new TWErrorState(failedTitle, phase.message, QStringLiteral("Refresh"),
                                    std::move(retry)));
        return true;
    case OrchestrationSheetPhase::Kind::Ready:
        break;
    }
    if (!empty)
        return false;
    setContent(new TWEmptyState(nothing));
    return true;
}

void OrchestrationSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_appeared)
        return;
    // Set before the virtual call, so a show event arriving during it cannot start a second load.
    // Hiding and showing the sheet again does not load either; from then on a new load needs the
    // model's reload.
    m_appeared = true;
    appeared();
}

void OrchestrationSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Token colours are resolved into the palette as fixed values, so a switch of appearance has
    // to write them again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyBackground();
}

void OrchestrationSheet::applyBackground()
{
    const QColor card = Tokens::card.resolve(this);
    // setPalette itself raises a PaletteChange, which comes back here through changeEvent. The
    // early return ends that loop once the colour already matches.
    if (palette().color(QPalette::Window) == card)
        return;
    QPalette sheet = palette();
    sheet.setColor(QPalette::Window, card);
    setPalette(sheet);
}

DecisionsView::DecisionsView(OrchestrationServicing &service, QString workspaceId,
                             std::optional<QString> discussionId, const QString &scopeName,
                             std::function<void()> onClose, ShimmerClock &shimmer, QWidget *parent)
    : OrchestrationSheet({400, 440}, QStringLiteral("signpost.right.and.left"),
                         QStringLiteral("Decisions"), scopeName, QStringLiteral("Close decisions"),
                         std::move(onClose), shimmer, parent)
    , m_model(service, std::move(workspaceId), std::move(discussionId))
{
    // Connected before the first build, so no change is missed. The direct call then puts up
    // content for the model's initial phase, which means the sheet already has content when it is
    // first shown.
    connect(&m_model, &DecisionsSheetModel::changed, this, &DecisionsView::modelChanged);
    modelChanged();
}

void DecisionsView::appeared()
{
    m_model.load();
}

void DecisionsView::modelChanged()
{
    // The m_built flag forces the first build even if the model's starting phase and list equal
    // the default-constructed copies. Later signals that alter neither leave the widgets alone,
    // which keeps the scroll position.
    if (!m_built || m_model.phase() != m_shownPhase || m_model.decisions() != m_shownDecisions)
        rebuild();
}

void DecisionsView::rebuild()
{
    m_built = true;
    // The copies are taken before any widget is made, and the rest of the rebuild reads only them,
    // so what is compared next time is exactly what was drawn.
    m_shownPhase = m_model.phase();
    m_shownDecisions = m_model.decisions();
    if (showPhase(m_shownPhase, m_shownDecisions.isEmpty(),
                  {.cards = 4,
                   .bodyLines = 3,
                   .metaLine = false,
                   .trailing = TWCardSkeleton::Trailing::Capsule,
                   .cardSpacing = 8,
                   .label = QStringLiteral("Loading decisions")},
                  QStringLiteral("Couldn't load decisions"),
                  {.systemImage = QStringLiteral("signpost.right.and.left"),
                   .title = QStringLiteral("No decisions recorded"),
                   .message = QStringLiteral(
                       "Agents record decisions with tallowin_record_decision; they appear here.")},
                  [this] { m_model.reload(); }))
        return;
    QVBoxLayout *column = nullptr;
    QScrollArea *list = cardList(column);
    for (const DecisionRecord &record : m_shownDecisions)
        column->addWidget(decisionRow(record));
    // Takes up the spare height, so a few cards stay at the top instead of being spread over the
    // viewport.
    column->addStretch(1);
    setContent(list);
}

// The close callback goes to two places: the base gets a copy for the close button and the model
// gets the original by move. The base is initialised before the member, so the copy is made while
// the callback is still intact.
DispatchTemplatesView::DispatchTemplatesView(OrchestrationServicing &service, QString workspaceId,
                                             QString discussionId, const QString &discussionName,
                                             std::function<void()> onApplied,
                                             std::function<void()> onClose, ShimmerClock &shimmer,
                                             QWidget *parent)
    : OrchestrationSheet({380, 420}, QStringLiteral("square.stack.3d.up"),
                         QStringLiteral("Apply a template"),
                         DispatchTemplatesSheetModel::subtitle(discussionName),
                         QStringLiteral("Close templates"), onClose, shimmer, parent)
    , m_model(service, std::move(workspaceId), std::move(discussionId), std::move(onApplied),
              std::move(onClose))
{
    connect(&m_model, &DispatchTemplatesSheetModel::changed, this,
            &DispatchTemplatesView::modelChanged);
    modelChanged();
}

void DispatchTemplatesView::appeared()
{
    m_model.load();
}

void DispatchTemplatesView::modelChanged()
{
    if (!m_built || m_model.phase() != m_shownPhase || m_model.templates() != m_shownTemplates)
        rebuild();
    // Runs after a possible rebuild, never before it: new buttons have a loader whose visibility
    // is decided only here. It also runs when nothing was rebuilt, because the start or end of an
    // apply changes the buttons but not the list.
    refreshButtons();
}

void DispatchTemplatesView::rebuild()
{
    m_built = true;
    m_shownPhase = m_model.phase();
    m_shownTemplates = m_model.templates();
    // The old buttons are about to be deleted with the old content. Clearing first matters most
    // when showPhase ends the rebuild early, as refreshButtons would otherwise walk over dangling
    // pointers.
    m_applyButtons.clear();
    if (showPhase(m_shownPhase, m_shownTemplates.isEmpty(),
                  {.cards = 4,
                   .bodyLines = 2,
                   .metaLine = true,
                   .trailing = TWCardSkeleton::Trailing::Button,
                   .cardSpacing = 8,
                   .label = QStringLiteral("Loading templates")},
                  QStringLiteral("Couldn't load templates"),
                  {.systemImage = QStringLiteral("square.on.square.dashed"),
                   .title = QStringLiteral("No templates yet"),
                   .message = QStringLiteral(
                       "Save a routing preset (coordinator, purpose, roles) to reuse it here.")},
                  [this] { m_model.reload(); }))
        return;
    QVBoxLayout *column = nullptr;
    QScrollArea *list = cardList(column);
    for (const DispatchTemplate &dispatchTemplate : m_shownTemplates) {
        auto *card = new SheetCard;
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
        row->setSpacing(8);

        auto *info = new QVBoxLayout;
        info->setSpacing(2);
        auto *name = new TWText(dispatchTemplate.name, Tokens::typeBody, Tokens::ink, card);
        name->setWeight(QFont::Medium);
        name->setWordWrap(true);
        info->addWidget(name);
        if (const auto purpose = DispatchTemplatesSheetModel::purposeLine(dispatchTemplate))
            info->addWidget(
                new TWClampedText(*purpose, Tokens::typeCaption, Tokens::inkSecondary, 2, card));
        const auto coordinator = DispatchTemplatesSheetModel::coordinatorChip(dispatchTemplate);
        const auto roles = DispatchTemplatesSheetModel::rolesChip(dispatchTemplate);
        if (coordinator || roles) {
            auto *chips = new QHBoxLayout;
            chips->setSpacing(8);
            if (coordinator)
                chips->addWidget(symbolLabel(QStringLiteral("person.badge.shield.checkmark"),
                                             *coordinator, Tokens::typeBadge, QFont::Medium,
                                             Tokens::inkTertiary, card));
            if (roles)
                chips->addWidget(symbolLabel(QStringLiteral("person.2"), *roles, Tokens::typeBadge,
                                             QFont::Medium, Tokens::inkTertiary, card));
            chips->addStretch(1);
            info->addLayout(chips);
        }
        row->addLayout(info, 1);
        row->addSpacing(8);

        auto *apply = new QPushButton(QStringLiteral("Apply"), card);
        apply->setDefault(true);
        apply->setAutoDefault(false);
        apply->setFont(kitFont(Tokens::typeCaption, QFont::Medium));
        // Lets refreshButtons match a button to the template being applied without relying on list
        // positions.
        apply->setProperty("templateId", dispatchTemplate.id);
        apply->setAccessibleName(QStringLiteral("Apply ") + dispatchTemplate.name);
        auto *spinnerLayout = new QHBoxLayout(apply);
        spinnerLayout->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, apply);
        spinner->setObjectName(QStringLiteral("applySpinner"));
        spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
        // Measured while the button still carries its text. During an apply the text is blanked
        // and the loader shown, and this minimum keeps the button from shrinking. A text hint of
        // 60 and a loader of 16 give max(60, 32), so 60.
        apply->setMinimumWidth(
            std::max(apply->sizeHint().width(), spinner->sizeHint().width() + 16));
        connect(apply, &QPushButton::clicked, this,
                [this, dispatchTemplate] { m_model.apply(dispatchTemplate); });
        row->addWidget(apply, 0, Qt::AlignTop);
        m_applyButtons.append(apply);
        column->addWidget(card);
    }
    column->addStretch(1);
    setContent(list);
}

void DispatchTemplatesView::refreshButtons()
{
    // Depends on rebuild having given each listed button a templateId and a loader child; a button
    // without the loader would crash at findChild. The matching button swaps its text for the
    // loader, while the enabled state comes from the model and is the same for the whole list.
    for (QPushButton *apply : std::as_const(m_applyButtons)) {
        const bool applying = m_model.applyingId() == apply->property("templateId").toString();
        apply->setText(applying ? QString() : QStringLiteral("Apply"));
        apply->findChild<TWLoader *>()->setVisible(applying);
        apply->setEnabled(m_model.applyEnabled());
    }
}
