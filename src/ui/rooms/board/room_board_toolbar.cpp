/*
 * Paints the strip above the lanes and ties its controls to state kept in the room. Clicks and
 * typing write to the room's filter, popover and sheet state; the change signals come back to
 * refresh(), followFocus() and followRulesOpen(), which adjust the widgets. So other code can open
 * the search or the rules by setting the same state. The steps picker and the rules popover are
 * made on demand, while the remaining controls live as long as the toolbar.
 */
#include "room_board_toolbar.h"

#include "rooms/board/room_board_lanes.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/work_packages_view_model.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/rooms/board/models/room_board_rule_status.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"
#include "ui/teams/room_steps_picker.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>

namespace {

constexpr int toolbarSymbolSide = 12;
constexpr int toolbarDotSide = 6;

DynamicColor ruleDotColor(RoomBoardRuleStatus::Dot dot)
{
    return dot == RoomBoardRuleStatus::Dot::Amber ? Tokens::warning : Tokens::accent;
}

// The search field's close mark: the symbol alone, no face.
class BoardCloseSearchButton final : public QAbstractButton
{
public:
    explicit BoardCloseSearchButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // A click on the mark leaves the keyboard focus in the field, so the field isn't collapsed
        // by a loss of focus between press and release.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box((width() - toolbarSymbolSide) / 2.0, (height() - toolbarSymbolSide) / 2.0,
                         toolbarSymbolSide, toolbarSymbolSide);
        paintKitIcon(painter, box, QStringLiteral("xmark.circle.fill"),
                     Tokens::inkTertiary.resolve(this));
    }
};

// The search field's face: the field background in a rounded rectangle with a hairline edge.
class BoardSearchFace final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath face;
        // Moved in by half a pixel so the 1 px edge falls on whole pixels inside the widget and is
        // not clipped.
        face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(face, Tokens::card.resolve(this));
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.drawPath(face);
    }
};

} // namespace

RoomBoardToolbarIcon::RoomBoardToolbarIcon(QString symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a mouse click doesn't take the focus from the search field.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

// Status refreshes arrive often and mostly change nothing, so an equal dot ends without a repaint.
// Both the dark and the light value are compared, as either may be the one on show.
void RoomBoardToolbarIcon::setDot(std::optional<DynamicColor> dot)
{
    const bool same = dot.has_value() == m_dot.has_value()
        && (!dot || (dot->dark == m_dot->dark && dot->light == m_dot->light));
    if (same)
        return;
    m_dot = std::move(dot);
    update();
}

void RoomBoardToolbarIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(face, Tokens::cardRaised.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(face);
    const QRectF box((width() - toolbarSymbolSide) / 2.0, (height() - toolbarSymbolSide) / 2.0,
                     toolbarSymbolSide, toolbarSymbolSide);
    QColor ink = Tokens::inkSecondary.resolve(this);
    if (isDown())
        ink = Tokens::ink.resolve(this);
    paintKitIcon(painter, box, m_symbol, ink);
    // The dot reaches 5 px beyond the symbol's box at the top and right, so the button needs at
    // least that margin around the symbol or the dot is cut off.
    if (m_dot) {
        // Over the symbol's top trailing corner, 2 px right and 2 px up.
        const QRectF dot(box.right() - toolbarDotSide / 2.0 + 2,
                         box.top() - toolbarDotSide / 2.0 - 2, toolbarDotSide, toolbarDotSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot->resolve(this));
        painter.drawEllipse(dot);
    }
}

RoomBoardToolbar::RoomBoardToolbar(OpenRoom &room, Services services, QWidget *parent)
    : QWidget(parent)
    , m_room(room)
    , m_s(services)
{
    setObjectName(QStringLiteral("board.toolbar"));
    setAccessibleName(QStringLiteral("Board"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_row = new QHBoxLayout(this);
    // The ninth pixel at the bottom belongs to the hairline drawn in paintEvent().
    m_row->setContentsMargins(16, 8, 16, 9);
    m_row->setSpacing(8);

    m_searchField = buildSearchField();
    // Stands in for the search field: refresh() shows one or the other, so the icons stay at the
    // trailing edge.
    m_spacer = new QWidget(this);
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, this);
    m_loader->setObjectName(QStringLiteral("board.loading"));

    m_searchToggle = new RoomBoardToolbarIcon(QStringLiteral("magnifyingglass"), this);
    m_searchToggle->setObjectName(QStringLiteral("board.searchToggle"));
    m_searchToggle->setToolTip(QStringLiteral("Search cards, owners, files"));
    m_searchToggle->setAccessibleName(QStringLiteral("Search cards, owners, files"));
    // The click changes the filter alone. The expanded state makes refresh() show the field; the
    // focused state then brings the keyboard focus into it by way of followFocus().
    connect(m_searchToggle, &QAbstractButton::clicked, this, [this] {
        m_room.filter().setExpanded(true);
        m_room.filter().setFocused(true);
    });

    m_rules = new RoomBoardToolbarIcon(QStringLiteral("slider.horizontal.3"), this);
    m_rules->setObjectName(QStringLiteral("board.rules"));
    // The tab has to be set first: opening runs followRulesOpen(), which reads the tab while it
    // creates the popover.
    connect(m_rules, &QAbstractButton::clicked, this, [this] {
        m_room.rulesPopover().setTab(RoomLaneRulesPopover::Tab::Rules);
        m_room.rulesPopover().setOpen(true);
    });

    buildOptions();

    // The picker goes first; it is made for the steps scope and remade when that changes.
    m_row->addWidget(m_searchField, 1);
    m_row->addWidget(m_spacer, 1);
    m_row->addWidget(m_loader);
    m_row->addWidget(m_searchToggle);
    m_row->addWidget(m_rules);
    m_row->addWidget(m_options);

    const RoomPresence *presence = &m_room.presence();
    const RoomBoardFilter *filter = &m_room.filter();
    connect(filter, &RoomBoardFilter::expandedChanged, this, &RoomBoardToolbar::refresh);
    connect(presence, &RoomPresence::boardColumnsChanged, this, &RoomBoardToolbar::refresh);
    connect(filter, &RoomBoardFilter::searchChanged, this, &RoomBoardToolbar::refresh);
    connect(&m_room.model(), &WorkPackagesViewModel::boardDetailLoadingChanged, this,
            &RoomBoardToolbar::refresh);
    connect(presence, &RoomPresence::stepsScopeIDChanged, this, &RoomBoardToolbar::followSteps);
    connect(filter, &RoomBoardFilter::focusedChanged, this, &RoomBoardToolbar::followFocus);
    connect(&m_room.rulesPopover(), &RoomRulesPopoverState::openChanged, this,
            &RoomBoardToolbar::followRulesOpen);
    // The dot reads the rules, the cast and the seats: any store the room reads.
    connect(presence, &RoomPresence::derivedChanged, this, &RoomBoardToolbar::refreshRuleStatus);
    connect(&m_s.rulesStore, &RoomRulesStore::rulesChanged, this,
            &RoomBoardToolbar::refreshRuleStatus);

    // The signals report changes from now on, so the present state is taken over by hand once the
    // widgets and the row exist.
    followSteps();
    applyColors();
    refresh();
    refreshRuleStatus();
}

// The popover is a child and is deleted by the base destructor, after this class's part is gone.
// Cutting its connections keeps a late closed signal from running a handler that uses the
// toolbar's members.
RoomBoardToolbar::~RoomBoardToolbar()
{
    if (m_popover)
        m_popover->disconnect(this);
}

// Strips spaces and tabs from both ends and nothing else: a tab, "a b" and a space give "a b". For
// an all-blank text the first loop runs to the end, the second has nothing left to do, and the
// result is empty.
QString RoomBoardToolbar::trimmedSearch(const QString &search)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && blank(search.at(start)))
        ++start;
    while (end > start && blank(search.at(end - 1)))
        --end;
    return search.mid(start, end - start);
}

QWidget *RoomBoardToolbar::buildSearchField()
{
    auto *face = new BoardSearchFace(this);
    face->setObjectName(QStringLiteral("board.searchField"));
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(8);
    auto *glass = new TWSymbolView(QStringLiteral("magnifyingglass"), 12, face);
    glass->setColor(Tokens::inkTertiary);
    row->addWidget(glass);
    m_searchEdit = new QLineEdit(face);
    m_searchEdit->setObjectName(QStringLiteral("board.search"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Search cards, owners, files"));
    m_searchEdit->setFrame(false);
    m_searchEdit->setFont(kitFont(Tokens::typeCallout));
    // The filter reports the field's focus changes to the room; see eventFilter().
    m_searchEdit->installEventFilter(this);
    row->addWidget(m_searchEdit, 1);
    auto *close = new BoardCloseSearchButton(face);
    close->setObjectName(QStringLiteral("board.closeSearch"));
    close->setToolTip(QStringLiteral("Close search"));
    close->setAccessibleName(QStringLiteral("Close search"));
    m_closeSearch = close;
    row->addWidget(close);
    connect(close, &QAbstractButton::clicked, this, &RoomBoardToolbar::closeSearch);
    // textEdited fires for the user's typing, not for setText(), so the text refresh() writes back
    // doesn't return here as a new search.
    connect(m_searchEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_room.filter().setSearch(text); });
    // Escape belongs to the field: it closes the search without reaching a sheet or window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_searchEdit);
    // Active while the field itself has the focus; elsewhere Escape keeps its usual meaning.
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, &RoomBoardToolbar::closeSearch);
    return face;
}

void RoomBoardToolbar::buildOptions()
{
    m_options = new RoomBoardToolbarIcon(QStringLiteral("ellipsis"), this);
    m_options->setObjectName(QStringLiteral("board.options"));
    m_options->setToolTip(QStringLiteral("More board options"));
    m_options->setAccessibleName(QStringLiteral("More board options"));
    m_optionsMenu = new QMenu(m_options);
    QAction *clear = m_optionsMenu->addAction(kitIcon(QStringLiteral("trash"), 14, Tokens::danger),
                                              QStringLiteral("Clear board"));
    clear->setObjectName(QStringLiteral("board.clearBoard"));
    // Clears nothing itself: it sets the room's sheet state, and the rest is up to whoever follows
    // that.
    connect(clear, &QAction::triggered, this, [this] { m_room.sheets().setClearingBoard(true); });
    connect(m_options, &QAbstractButton::clicked, this, [this] {
        // Opens at the button's lower left corner, in screen coordinates.
        RowLifetime::popupMenu(m_optionsMenu,
                               m_options->mapToGlobal(QPoint(0, m_options->height())), m_options);
    });
}

// Derives what is visible from the cards and the filter. A board without cards shows neither field
// nor toggle, yet the filter's expanded state is left as it is, so an open search comes back with
// the first card.
void RoomBoardToolbar::refresh()
{
    const bool hasCards = !flattenBoardTasks(m_room.board().columns()).isEmpty();
    const bool expanded = hasCards && m_room.filter().expanded();
    m_searchField->setVisible(expanded);
    m_spacer->setVisible(!expanded);
    m_searchToggle->setVisible(hasCards && !m_room.filter().expanded());
    m_loader->setVisible(m_room.model().boardDetailLoading());
    // Writing an equal text would still move the cursor to the end while the user types in the
    // middle.
    if (m_searchEdit->text() != m_room.filter().search())
        m_searchEdit->setText(m_room.filter().search());
    // Runs after the field was made visible above, and skips a field that already has the focus.
    if (expanded && m_room.filter().focused() && !m_searchEdit->hasFocus())
        m_searchEdit->setFocus(Qt::OtherFocusReason);
}

void RoomBoardToolbar::refreshRuleStatus()
{
    // The binding is fetched anew on each call, so the status follows the scope the room has now.
    const RoomRulesBinding binding = m_s.rules.binding();
    const RoomBoardRuleStatus status
        = RoomBoardRuleStatus::of(binding.store.rules(binding.scope), m_s.rules.context());
    // The button has no text, so the status sentence serves both as tooltip and as accessible
    // name.
    m_rules->setToolTip(status.help);
    m_rules->setAccessibleName(status.help);
    m_rules->setDot(status.dot ? std::optional<DynamicColor>(ruleDotColor(*status.dot))
                               : std::nullopt);
}

void RoomBoardToolbar::followSteps()
{
    const QString scope = m_room.board().stepsScopeID();
    // The first call has no picker and goes on; later calls with the same scope keep the picker
    // and whatever state it has.
    if (m_picker && scope == m_pickerScope)
        return;
    // The picker names one scope for its life; a new scope gets a new picker in its place.
    if (m_picker)
        m_picker->deleteLater();
    m_pickerScope = scope;
    m_picker = new RoomStepsPicker(scope, m_s.steps, m_s.router, m_s.recipeEditor, m_s.clock, this);
    m_picker->setObjectName(QStringLiteral("board.steps"));
    // Index 0 puts the new picker ahead of the old one, which stays in the row until the event
    // loop deletes it.
    m_row->insertWidget(0, m_picker);
}

// Gaining focus goes through refresh(), which moves the keyboard focus. On losing it, a blank
// search collapses the field, while one with text stays open so that the user sees why cards are
// filtered out.
void RoomBoardToolbar::followFocus()
{
    if (m_room.filter().focused()) {
        refresh();
        return;
    }
    if (trimmedSearch(m_room.filter().search()).isEmpty())
        m_room.filter().setExpanded(false);
    // Needed when the state was changed by code and the field still has the focus. The FocusOut
    // this causes sets the state to false again, which it already is.
    if (m_searchEdit->hasFocus())
        m_searchEdit->clearFocus();
}

// Makes the popover match the room's open state, in both directions: closing the state closes the
// popover, and a popover closed by the user sets the state back through its closed signal.
void RoomBoardToolbar::followRulesOpen()
{
    if (!m_room.rulesPopover().open()) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // An existing popover is kept; a second one would leave the first without an owner to close
    // it.
    if (m_popover)
        return;
    m_popover = new RoomLaneRulesPopover(RoomBoardRules::Scope::board(), m_s.rulesStore,
                                         m_room.rulesRunner(), m_s.rules.binding(),
                                         m_room.rulesPopover().tab(), m_s.help, this);
    m_popover->setObjectName(QStringLiteral("board.rulesPopover"));
    // The popover deletes itself on closing, so the next opening builds one with the tab and rules
    // binding of that moment.
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_popover, &RoomLaneRulesPopover::closed, this,
            [this] { m_room.rulesPopover().setOpen(false); });
    m_popover->showBelow(m_rules);
}

// Shared by the close mark and Escape. Unlike a mere loss of focus, it drops the search text too,
// so the lanes show their cards unfiltered again.
void RoomBoardToolbar::closeSearch()
{
    m_room.filter().setSearch(QString());
    m_room.filter().setExpanded(false);
    m_room.filter().setFocused(false);
}

// Watches without consuming: the result comes from the base class, so the field still gets its
// focus events and handles its cursor. Qt also sends FocusOut when the window is deactivated, so a
// blank search collapses then as well.
bool RoomBoardToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchEdit) {
        if (event->type() == QEvent::FocusIn)
            m_room.filter().setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_room.filter().setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void RoomBoardToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The painted parts resolve their colours on each paint, but the field's palette holds
    // resolved colours and has to be set again when the scheme changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void RoomBoardToolbar::applyColors()
{
    QPalette palette = m_searchEdit->palette();
    // A transparent base lets the rounded face behind the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Tokens::ink.resolve(this));
    palette.setColor(QPalette::PlaceholderText, Tokens::inkTertiary.resolve(this));
    m_searchEdit->setPalette(palette);
}

void RoomBoardToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::surface.resolve(this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::hairline.resolve(this));
}
