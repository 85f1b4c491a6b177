/*
 * Shows the roster panel: a team row, a tools row and a grouped list of agents, or a skeleton
 * while the model has no list to give. The constructor builds the fixed parts once, and `refresh`
 * then reads the model again and sets them, so the build methods must have run before it. Clicks
 * and menu choices go to the model, and its `changed` signal comes back through `scheduleRefresh`,
 * which folds a burst of changes into one refresh. Rows and faces are kept by agent id between
 * refreshes, so a listed agent's widget is updated in place.
 */
#include "participants_sidebar.h"

#include "models/participants_sidebar_model.h"
#include "working_aura.h"

#include "ui/kit/attention_cues.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const DynamicColor onlineGreen {"#21C45E", "#21C45E"};

// The alpha is kept in the sheet because the tally's dots for offline agents are a faded ink. Half
// the side as radius gives a circle: 6 makes 3.
QWidget *dotView(const QColor &color, int side, QWidget *parent)
{
    auto *dot = new QWidget(parent);
    dot->setFixedSize(side, side);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                           .arg(color.name(QColor::HexArgb))
                           .arg(side / 2));
    return dot;
}

// The pixmap is made at twice the shown side, so 11 asks for 22. Its colour is fixed in the
// pixels, which is why the refresh methods set the icon again instead of counting on a palette
// change to recolour it. The sheet hides the arrow Qt draws on a button that has a menu.
QToolButton *sidebarSymbolButton(const QString &symbol, const QColor &color, int side,
                                 QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(kitIconPixmap(symbol, side * 2, color)));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(18, 18);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;}"
                                         "QToolButton::menu-indicator{image:none;}"));
    return button;
}

// A symbol the kit has no icon for gives an item with text alone. The icon takes the menu's own
// text colour at the time of filling, so it matches the titles beside it.
QAction *menuItem(QMenu *menu, const QString &title, const QString &symbol)
{
    QAction *action = menu->addAction(title);
    if (hasKitIcon(symbol))
        action->setIcon(QIcon(kitIconPixmap(symbol, 32, menu->palette().text().color())));
    return action;
}

// A style sheet set only when it changes: setting one restyles the widget and its children.
void setStyleSheetIfChanged(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The body texts of the list section.
TWText *listText(const QString &text, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeCaption, Tokens::inkTertiary, parent);
    label->setObjectName(QStringLiteral("participants.listNote"));
    label->setWordWrap(true);
    label->setContentsMargins(4, 8, 4, 8);
    return label;
}

// The list's scroll view asks for the height its rows take now (a plain scroll area keeps the
// size it measured first), so that a host sizing itself to the list shows every row whole.
class ParticipantsListScroll final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // The content's own hint replaces the one QScrollArea computes, with the frame added on both
    // sides. Before a widget is set there is nothing to measure and the base answer stands.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    // The frame is taken off before the content is asked and put back on the result. With a frame
    // width of 1, a width of 200 asks the content for its height at 198 and adds 2 to the answer.
    int heightForWidth(int width) const override
    {
        if (!widget())
            return QScrollArea::heightForWidth(width);
        const int frame = 2 * frameWidth();
        return widget()->heightForWidth(width - frame) + frame;
    }

protected:
    // QScrollArea filters the events of the widget it is given, so this sees the content's layout
    // requests without installing anything. `updateGeometry` makes the surrounding layout ask for
    // the new size; the base class must still get the event for its own handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Built once for the team row and once for the tools row; the refresh methods decide which of the
// two is visible.
QWidget *participantsLiveBadge(QWidget *parent)
{
    auto *badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("participants.live"));
    badge->setAccessibleName(QStringLiteral("Live"));
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(dotView(onlineGreen.resolve(parent), 6, badge), 0, Qt::AlignVCenter);
    layout->addWidget(new TWText(QStringLiteral("LIVE"), Tokens::typeBadge, onlineGreen, badge));
    return badge;
}

// Takes ownership of the model and builds the panel from top to bottom: adoption note, header,
// list. The margin of 8 leaves room inside the background that `paintEvent` draws; without chrome
// the content reaches the edges.
ParticipantsSidebar::ParticipantsSidebar(std::unique_ptr<ParticipantsSidebarModel> model,
                                         ParticipantsViewServices services, bool showsChrome,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_services(services)
    , m_showsChrome(showsChrome)
    , m_layout(new QVBoxLayout(this))
    , m_coordinatorDialog(new TWDialogRequester(services.dialogs, this))
    , m_shutdownDialog(new TWDialogRequester(services.dialogs, this))
{
    setObjectName(QStringLiteral("participants.sidebar"));
    const int margin = m_showsChrome ? 8 : 0;
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(0);
    m_layout->addWidget(buildAdoptionNote());
    m_roster = new QWidget(this);
    m_roster->setObjectName(QStringLiteral("participants.roster"));
    m_roster->setAccessibleName(QStringLiteral("Active AI participants"));
    auto *inner = new QVBoxLayout(m_roster);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(4);
    inner->addWidget(buildHeader(m_roster));
    inner->addWidget(buildList(m_roster), 1);
    m_layout->addWidget(m_roster, 1);
    connect(m_model.get(), &ParticipantsSidebarModel::changed, this,
            &ParticipantsSidebar::scheduleRefresh);
    // A requester whose spec has become empty has no dialog left, so the model is told to drop its
    // pending question. Otherwise `syncDialogs` would find the model still asking and put the
    // dialog up again at the next refresh.
    connect(m_coordinatorDialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_coordinatorDialog->spec())
            m_model->coordinatorDismissed();
    });
    connect(m_shutdownDialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_shutdownDialog->spec())
            m_model->shutdownDismissed();
    });
    // Called directly rather than scheduled, so the panel already has its content and size when
    // the host first lays it out.
    refresh();
}

// Defined here, where the model's type is complete, because destroying a unique_ptr to it needs
// the full definition.
ParticipantsSidebar::~ParticipantsSidebar() = default;

// The model's appear and disappear follow the widget's visibility, not its lifetime. Qt can send
// show and hide events many times to the same widget, also when its window is minimised and
// restored, so both must bear repetition.
void ParticipantsSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

void ParticipantsSidebar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->disappear();
}

// With nothing to show, the background is left out too, so no empty frame remains. The half-pixel
// inset keeps the 1-wide outline inside the widget.
void ParticipantsSidebar::paintEvent(QPaintEvent *)
{
    if (!m_showsChrome || m_model->body() == ParticipantsSidebarModel::Body::Nothing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, Tokens::surface.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(shape);
}

void ParticipantsSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons and style sheets carry the scheme's colours: a new scheme sets them again.
    if (event->type() == QEvent::PaletteChange)
        scheduleRefresh();
}

// Two widgets are watched: the team row for its size and the tools row for the pointer. The team
// row returns early so that a pointer over it does not count as hovering the tools. Events go on
// to the base filter, which lets them through to the widget.
bool ParticipantsSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_teamRow) {
        if (event->type() == QEvent::Resize)
            placeTeamRow();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The flag is set before `refreshToolsRow`, which reads it to choose the opacity of the
        // sort icon.
        m_headerHovered = event->type() == QEvent::Enter;
        m_sortButton->setProperty("hovered", m_headerHovered);
        refreshToolsRow();
    }
    return QWidget::eventFilter(watched, event);
}

// The first call queues a refresh for the next turn of the event loop and later calls find the
// flag set, so five changes in a row cost one refresh. With the sidebar as the timer's context, a
// queued refresh is dropped if the widget is destroyed first.
void ParticipantsSidebar::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change the model reports while it runs queues another
        // one instead of being lost.
        m_refreshPending = false;
        refresh();
    });
}

// Only the presence of a spec is compared, not its content. A dialog that is up is therefore left
// alone by the refreshes that happen meanwhile; it is set when the model starts asking and cleared
// when the model stops.
void ParticipantsSidebar::syncDialogs()
{
    const std::optional<TWDialogSpec> coordinator = m_model->coordinatorConfirmation();
    if (coordinator.has_value() != m_coordinatorDialog->spec().has_value())
        m_coordinatorDialog->setSpec(coordinator);
    const std::optional<TWDialogSpec> shutdown = m_model->shutdownConfirmation();
    if (shutdown.has_value() != m_shutdownDialog->spec().has_value())
        m_shutdownDialog->setSpec(shutdown);
}

// Each of the parts is set from the model as it stands, whatever changed, so callers need not say
// what did. Outside the list state the roster is hidden and its rows are let go; the header keeps
// its old values until a list comes back.
void ParticipantsSidebar::refresh()
{
    const ParticipantsSidebarModel::Body body = m_model->body();
    refreshSkeleton();
    const bool list = body == ParticipantsSidebarModel::Body::List;
    if (list) {
        refreshAdoption();
        refreshTeamRow();
        refreshToolsRow();
        refreshList();
    } else {
        m_adoption->hide();
        // Rows of agents no longer listed go.
        refreshGroups({});
    }
    m_roster->setVisible(list);
    syncDialogs();
    // `paintEvent` depends on the model's body, and changes to the child widgets need not repaint
    // the panel itself.
    update();
}

// The skeleton is kept while its row count stays the same and replaced when it changes: going from
// 3 rows to 5 deletes the old one and builds another. A count below 2 becomes 1, so a loading
// roster is not blank. The second check relies on `m_skeleton` reading as null after the delete.
void ParticipantsSidebar::refreshSkeleton()
{
    const bool wanted = m_model->body() == ParticipantsSidebarModel::Body::Skeleton;
    const int rows = ParticipantsSkeleton::rowCount(m_model->skeletonRows());
    if (m_skeleton && (!wanted || rows != m_skeletonRows))
        delete m_skeleton;
    if (!wanted || m_skeleton)
        return;
    m_skeletonRows = rows;
    m_skeleton = new ParticipantsSkeleton(m_services.shimmer, rows,
                                          ParticipantsSidebarModel::loadingLabel, this);
    // Index 0 puts it above the adoption note and the roster, both of which are in the layout from
    // the constructor on.
    m_layout->insertWidget(0, m_skeleton);
}

// The outer widget carries the margins and the inner frame the background, so hiding the outer one
// also removes the gap of 8 below the note.
QWidget *ParticipantsSidebar::buildAdoptionNote()
{
    m_adoption = new QWidget(this);
    auto *outerLayout = new QVBoxLayout(m_adoption);
    outerLayout->setContentsMargins(8, 0, 8, 8);
    auto *note = new QFrame(m_adoption);
    note->setObjectName(QStringLiteral("participants.roomTeamChange"));
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_adoptionText = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, note);
    // The sentence contains a team's name; as plain text, any markup in that name shows as typed
    // instead of being rendered.
    m_adoptionText->setTextFormat(Qt::PlainText);
    m_adoptionText->setWordWrap(true);
    row->addWidget(m_adoptionText, 1);
    m_adoptionUndo = new QPushButton(QStringLiteral("Undo"), note);
    m_adoptionUndo->setObjectName(QStringLiteral("participants.roomTeamCancel"));
    m_adoptionUndo->setFlat(true);
    m_adoptionUndo->setCursor(Qt::PointingHandCursor);
    m_adoptionUndo->setToolTip(QStringLiteral("Go back to the team you were on"));
    m_adoptionUndo->setAccessibleName(QStringLiteral("Undo, go back to your previous team"));
    m_adoptionUndo->setFont(kitFont(Tokens::typeCaption, QFont::DemiBold));
    // The previous team is read from the member when the button is clicked, so the undo goes to
    // the team of the notice on show now, not the one known at build time.
    connect(m_adoptionUndo, &QPushButton::clicked, this,
            [this] { m_model->undoAdoption(m_adoptionPrevious); });
    row->addWidget(m_adoptionUndo, 0, Qt::AlignTop);
    outerLayout->addWidget(note);
    return m_adoption;
}

void ParticipantsSidebar::refreshAdoption()
{
    const std::optional<RoomTeamAdoptionNotice> notice = m_model->adoption();
    m_adoption->setVisible(notice.has_value());
    if (!notice)
        return;
    const QString sentence = QStringLiteral("Switched to ") + notice->teamName
        + QStringLiteral(", this room\u2019s team.");
    m_adoptionPrevious = notice->previousTeamID;
    m_adoptionText->setText(sentence);
    auto *note = m_adoptionText->parentWidget();
    note->setAccessibleName(sentence);
    // The object name contains a dot, which a style sheet would read as the start of a class
    // selector, so it is escaped. Selecting by name also keeps the border and background off the
    // text and button inside the frame.
    setStyleSheetIfChanged(
        note,
        QStringLiteral("#participants\\.roomTeamChange{background:%1;border-radius:8px;"
                       "border-left:2px solid %2;}")
            .arg(Tokens::card.resolve(this).name(), Tokens::accent.resolve(this).name()));
    setStyleSheetIfChanged(m_adoptionUndo,
                           QStringLiteral("QPushButton{color:%1;border:none;}")
                               .arg(Tokens::accent.resolve(this).name()));
}

QWidget *ParticipantsSidebar::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildTeamRow(header));
    layout->addWidget(buildToolsRow(header));
    return header;
}

// Lays out two lines: the switcher, power control, tally and live badge on the first, and a second
// that starts empty. `placeTeamRow` moves the tally between them as the width allows.
QWidget *ParticipantsSidebar::buildTeamRow(QWidget *parent)
{
    m_teamRow = new QWidget(parent);
    // The row takes the width its column gives, whatever its parts ask: `placeTeamRow` fits them
    // into it.
    m_teamRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A resize of the row reaches `eventFilter`, which fits the parts to the new width.
    m_teamRow->installEventFilter(this);
    auto *lines = new QVBoxLayout(m_teamRow);
    lines->setContentsMargins(4, 0, 4, 0);
    lines->setSpacing(2);
    m_teamLine = new QHBoxLayout;
    m_teamLine->setSpacing(8);
    lines->addLayout(m_teamLine);
    m_tallyLine = new QHBoxLayout;
    m_tallyLine->setSpacing(8);
    // The stretch holds a tally inserted before it at the left, at its natural width.
    m_tallyLine->addStretch(1);
    lines->addLayout(m_tallyLine);
    QHBoxLayout *layout = m_teamLine;

    m_switcher = new QToolButton(m_teamRow);
    m_switcher->setObjectName(QStringLiteral("participants.teamSwitcher"));
    m_switcher->setPopupMode(QToolButton::InstantPopup);
    m_switcher->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_switcher->setIconSize(QSize(9, 9));
    m_switcher->setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
    m_switcher->setToolTip(
        QStringLiteral("Scope the roster to a deployed team, or show all agents"));
    m_switcher->setCursor(Qt::PointingHandCursor);
    auto *switcherMenu = new QMenu(m_switcher);
    // The menu is filled again just before it opens, so it lists the teams as they are then.
    connect(switcherMenu, &QMenu::aboutToShow, this, &ParticipantsSidebar::fillSwitcherMenu);
    m_switcher->setMenu(switcherMenu);
    layout->addWidget(m_switcher);
    layout->addStretch();

    m_power
        = sidebarSymbolButton(QStringLiteral("power"), Tokens::accent.resolve(this), 11, m_teamRow);
    m_powerCue = new AttentionCueTarget(m_power, QStringLiteral("participants-startTeam"),
                                        AttentionCue::Edge::Trailing, false);
    // The menu is a child of the button but is not set as its menu here. `refreshPower` looks it
    // up as the button's QMenu child and attaches it for a mixed team, so the button must have no
    // other menu as a child.
    auto *powerMenu = new QMenu(m_power);
    connect(powerMenu, &QMenu::aboutToShow, this, &ParticipantsSidebar::fillPowerMenu);
    // The plan is read at the click rather than remembered from the last refresh. Waking starts at
    // once, while shutting down first raises the model's question; for any other plan a click does
    // nothing.
    connect(m_power, &QToolButton::clicked, this, [this] {
        switch (m_model->powerPlan().kind) {
        case TeamPowerPlan::Kind::Wake:
            m_model->wakeAll();
            break;
        case TeamPowerPlan::Kind::ShutDown:
            m_model->askShutdown();
            break;
        default:
            break;
        }
    });
    layout->addWidget(m_power);

    m_tally = new QWidget(m_teamRow);
    m_tally->setObjectName(QStringLiteral("participants.onlineTally"));
    auto *tally = new QHBoxLayout(m_tally);
    tally->setContentsMargins(0, 0, 0, 0);
    tally->setSpacing(4);
    m_tallyText = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, m_tally);
    tally->addWidget(m_tallyText);
    layout->addWidget(m_tally);

    m_teamLive = participantsLiveBadge(m_teamRow);
    layout->addWidget(m_teamLive);
    return m_teamRow;
}

void ParticipantsSidebar::refreshTeamRow()
{
    m_teamRow->setVisible(m_model->showsTeamRow());
    const bool active = m_model->hasActiveTeam();
    const QString name = m_model->activeTeamName();
    m_switcher->setIcon(QIcon(kitIconPixmap(
        active ? QStringLiteral("bookmark.fill") : QStringLiteral("person.3.fill"), 18,
        active ? Tokens::accent.resolve(this) : Tokens::inkTertiary.resolve(this))));
    // The full name is kept apart from the button, whose text may be a shortened form and cannot
    // serve as the source for the next fitting.
    m_switcherName = name;
    m_switcher->setAccessibleName(QStringLiteral("Active team: ") + name);
    setStyleSheetIfChanged(
        m_switcher,
        QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:7px;"
                       "padding:2px 6px;}QToolButton:hover{background:%4;}"
                       "QToolButton::menu-indicator{image:none;}")
            .arg(Tokens::inkSecondary.resolve(this).name(), Tokens::cardRaised.resolve(this).name(),
                 withAlpha(Tokens::inkTertiary.resolve(this), 0.35).name(QColor::HexArgb),
                 Tokens::card.resolve(this).name()));
    // An open menu is left as it is, since clearing it would take the items away from under the
    // pointer.
    if (!m_switcher->menu()->isVisible())
        fillSwitcherMenu();
    const TeamPowerPlan::Kind plan = m_model->powerPlan().kind;
    refreshPower();
    refreshTally();
    // `refreshTally` hides the count when the plan is None, and the badge is for just that case,
    // so the row shows one or the other but not both.
    m_teamLive->setVisible(plan == TeamPowerPlan::Kind::None && m_model->onlineCount() >= 1);
    // Comes last because the fitting depends on the name and on which parts are visible, both
    // settled above.
    placeTeamRow();
}

void ParticipantsSidebar::placeTeamRow()
{
    // The tally stays beside the power control while the row holds it whole, else it takes the
    // line below; the team's name is cut with an ellipsis before the row is.
    const auto suffix = QStringLiteral("  \u25BE");
    // The whole name goes back on the button before anything is measured. With a name cut earlier
    // still in place, its smaller size hint would make the row look roomy and the name would not
    // grow back.
    const QString whole = literalButtonText(m_switcherName) + suffix;
    if (m_switcher->text() != whole)
        m_switcher->setText(whole);
    // Each part shown takes its width and the spacing before it; the first has none before it.
    const int spacing = m_teamLine->spacing();
    // `isHidden` tells whether the part itself was hidden, so the sum is right even while the
    // panel is not on the screen, when `isVisible` would be false for every part. The minimum size
    // counts because buttons with a fixed size may hint at less.
    const auto width = [spacing](const QWidget *part) {
        return part->isHidden()
            ? 0
            : part->sizeHint().expandedTo(part->minimumSize()).width() + spacing;
    };
    const QMargins margins = m_teamRow->layout()->contentsMargins();
    // One spacing is added to the room because the first part's width includes one it does not
    // use. Take a row of 200 with margins of 4 and a spacing of 8: the room is 200. A switcher of
    // 100, a power button of 18 and a tally of 60 count as 108, 26 and 68, together 202, so the
    // tally goes below.
    const int room = m_teamRow->width() - margins.left() - margins.right() + spacing;
    const int trailing = width(m_power) + width(m_teamLive);
    const int tally = width(m_tally);
    const bool tallyBeside = width(m_switcher) + trailing + tally <= room;
    // The tally's present line is compared with the wanted one, so the layouts are touched only
    // when it has to move. On the way back it is inserted before the live badge, which restores
    // the order in which the row was built.
    if (tallyBeside != (m_teamLine->indexOf(m_tally) >= 0)) {
        if (tallyBeside) {
            m_tallyLine->removeWidget(m_tally);
            m_teamLine->insertWidget(m_teamLine->indexOf(m_teamLive), m_tally);
        } else {
            m_teamLine->removeWidget(m_tally);
            m_tallyLine->insertWidget(0, m_tally);
        }
    }
    // A tally on the lower line takes no room here. If 80 is left and the switcher counts as 108,
    // it is 28 over, so a name 70 wide is cut to fit 42.
    const int left = room - trailing - (tallyBeside ? tally : 0);
    const int over = width(m_switcher) - left;
    if (over <= 0)
        return;
    const QFontMetrics metrics = m_switcher->fontMetrics();
    const int nameRoom = metrics.horizontalAdvance(m_switcherName) - over;
    // The room may come out negative in a very narrow row and is held at 0. The name is shortened
    // before `literalButtonText` is applied, because the width was measured on the plain name.
    m_switcher->setText(
        literalButtonText(metrics.elidedText(m_switcherName, Qt::ElideRight, std::max(nameRoom, 0)))
        + suffix);
}

// Clearing deletes the actions the menu owns, and their connections go with them, so refilling
// does not pile up handlers. The kind and team id are copied into each handler because the list of
// items is a temporary that is gone by the time one is chosen.
void ParticipantsSidebar::fillSwitcherMenu()
{
    QMenu *menu = m_switcher->menu();
    menu->clear();
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    for (const ParticipantsSidebarModel::TeamItem &item : m_model->teamItems()) {
        if (item.kind == ParticipantsSidebarModel::TeamItem::Kind::Divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menuItem(menu, item.title, item.symbol);
        action->setObjectName(item.accessibilityId);
        // The item with the checkmark symbol is shown as a checked action. Choosing it would
        // toggle the check, but the next filling sets it again.
        if (item.symbol == QLatin1String("checkmark")) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const auto kind = item.kind;
        const std::optional<QString> team = item.teamId;
        connect(action, &QAction::triggered, menu, [model, kind, team] {
            if (!model)
                return;
            // A team item without an id falls through the branches and does nothing.
            if (kind == ParticipantsSidebarModel::TeamItem::Kind::Team && team)
                model->chooseTeam(*team);
            else if (kind == ParticipantsSidebarModel::TeamItem::Kind::AllAgents)
                model->chooseAllAgents();
            else if (kind == ParticipantsSidebarModel::TeamItem::Kind::Manage)
                model->manageTeams();
        });
    }
}

// The control is shown for three plans: Wake, ShutDown and Mixed. The cue is updated before the
// early return, so it is withdrawn when the button disappears, and it is wanted only when a click
// would start the team.
void ParticipantsSidebar::refreshPower()
{
    const TeamPowerPlan plan = m_model->powerPlan();
    const bool shown
        = (plan.kind == TeamPowerPlan::Kind::Wake || plan.kind == TeamPowerPlan::Kind::ShutDown
           || plan.kind == TeamPowerPlan::Kind::Mixed);
    m_power->setVisible(shown);
    m_powerCue->setWanted(shown && plan.kind == TeamPowerPlan::Kind::Wake
                          && m_model->wantsStartTeamCue());
    if (!shown)
        return;
    // Keeps the noun in step with the number: 1 gives "1 agent" and 3 gives "3 agents". The
    // shutdown text adds "all" for more than one, as in "Shut down all 3 agents on this team".
    const auto agents = [](int count) {
        return count == 1 ? QStringLiteral("1 agent")
                          : QString::number(count) + QStringLiteral(" agents");
    };
    QColor color;
    switch (plan.kind) {
    case TeamPowerPlan::Kind::Wake:
        color = Tokens::accent.resolve(this);
        m_power->setObjectName(QStringLiteral("participants.startAll"));
        m_power->setToolTip(QStringLiteral("Start ") + agents(plan.wakeCount)
                            + QStringLiteral(" on this team"));
        m_power->setAccessibleName(QStringLiteral("Start team"));
        break;
    case TeamPowerPlan::Kind::ShutDown:
        color = Tokens::danger.resolve(this);
        m_power->setObjectName(QStringLiteral("participants.shutdownAll"));
        m_power->setToolTip(QStringLiteral("Shut down ")
                            + (plan.shutDownCount == 1
                                   ? QStringLiteral("1 agent")
                                   : QStringLiteral("all ") + agents(plan.shutDownCount))
                            + QStringLiteral(" on this team"));
        m_power->setAccessibleName(QStringLiteral("Shut down team"));
        break;
    default:
        color = Tokens::inkSecondary.resolve(this);
        m_power->setObjectName(QStringLiteral("participants.shutdownAll"));
        m_power->setToolTip(
            QStringLiteral("Some of this team is up \u2014 choose what to start or stop"));
        m_power->setAccessibleName(QStringLiteral("Team power options"));
        break;
    }
    m_power->setIcon(QIcon(kitIconPixmap(QStringLiteral("power"), 22, color)));
    // Only a mixed team's control opens a menu; the others act on a click.
    const bool mixed = plan.kind == TeamPowerPlan::Kind::Mixed;
    m_power->setPopupMode(mixed ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
    // Looked up among the children because the button's own menu is null whenever the last plan
    // was not Mixed. Detaching it for the other plans matters, as a button in delayed mode would
    // still open an attached menu on a long press.
    QMenu *menu = m_power->findChild<QMenu *>();
    m_power->setMenu(mixed ? menu : nullptr);
    if (mixed && !menu->isVisible())
        fillPowerMenu();
}

// Each title is optional, and an action without one is left out. The candidates are read once, so
// the titles and the notes describe the same set of agents.
void ParticipantsSidebar::fillPowerMenu()
{
    QMenu *menu = m_power->findChild<QMenu *>();
    menu->clear();
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    const auto candidates = m_model->bulkCandidates();
    if (const auto wake = ParticipantBulkAction::wakeTitle(candidates)) {
        QAction *action = menuItem(menu, *wake, QStringLiteral("power"));
        action->setObjectName(QStringLiteral("participants.startAll"));
        connect(action, &QAction::triggered, menu, [model] {
            if (model)
                model->wakeAll();
        });
    }
    if (const auto shut = ParticipantBulkAction::shutdownTitle(candidates)) {
        QAction *action = menuItem(menu, *shut, QStringLiteral("stop.circle"));
        connect(action, &QAction::triggered, menu, [model] {
            if (model)
                model->askShutdown();
        });
    }
    const QStringList notes = TeamBoxGroups::uncountedNotes(candidates);
    // The notes are disabled actions: they can be read in the menu but not chosen.
    if (!notes.isEmpty()) {
        menu->addSeparator();
        for (const QString &note : notes)
            menu->addAction(note)->setEnabled(false);
    }
}

// The count is hidden when the plan is None, and also when `liveCount` has no answer. With nobody
// online the text takes the warning colour.
void ParticipantsSidebar::refreshTally()
{
    const std::optional<std::pair<int, int>> live
        = m_model->powerPlan().kind == TeamPowerPlan::Kind::None
        ? std::nullopt
        : TeamBoxGroups::liveCount(m_model->bulkCandidates());
    m_tally->setVisible(live.has_value());
    if (!live)
        return;
    const auto [online, total] = *live;
    m_tally->setAccessibleName(QStringLiteral("%1 of %2 agents online").arg(online).arg(total));
    m_tallyText->setText(QStringLiteral("%1 of %2 online").arg(online).arg(total));
    m_tallyText->setColor(online > 0 ? Tokens::inkSecondary : Tokens::warning);
    // The dots are made again when the count they show changes.
    const int shown = online * 1000 + total;
    // Both numbers are packed into one to compare with the last drawing: 2 of 5 gives 2005. The
    // packing is unambiguous while the total stays below 1000. An unchanged count keeps the dots,
    // so frequent refreshes do not rebuild them.
    if (shown == m_tallyTotal && m_tallyDots)
        return;
    m_tallyTotal = shown;
    delete m_tallyDots;
    m_tallyDots = new QWidget(m_tally);
    auto *dots = new QHBoxLayout(m_tallyDots);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(3);
    // The online dots come first: for 2 of 5, indexes 0 and 1 are green and the other three are
    // faded ink.
    for (int i = 0; i < total; ++i)
        dots->addWidget(dotView(i < online ? onlineGreen.resolve(this)
                                           : withAlpha(Tokens::inkTertiary.resolve(this), 0.4),
                                6, m_tallyDots));
    // The cast holds because `buildTeamRow` gives the tally a QHBoxLayout. Index 0 puts the dots
    // before the text.
    static_cast<QHBoxLayout *>(m_tally->layout())->insertWidget(0, m_tallyDots);
}

// The sort button starts with a transparent icon and gets its real one from `refreshToolsRow`. The
// row is watched for the pointer, which makes that icon appear.
QWidget *ParticipantsSidebar::buildToolsRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("participants.tools"));
    row->installEventFilter(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    m_sortButton = sidebarSymbolButton(QStringLiteral("arrow.up"), Qt::transparent, 9, row);
    m_sortButton->setFixedSize(16, 16);
    m_sortButton->setObjectName(QStringLiteral("participants.sort"));
    connect(m_sortButton, &QToolButton::clicked, m_model.get(),
            &ParticipantsSidebarModel::toggleSort);
    layout->addWidget(m_sortButton);
    layout->addStretch();
    m_toolsLive = participantsLiveBadge(row);
    layout->addWidget(m_toolsLive);
    m_bulk = sidebarSymbolButton(QStringLiteral("ellipsis"), Tokens::inkTertiary.resolve(this), 11,
                                 row);
    m_bulk->setObjectName(QStringLiteral("participants.bulkMenu"));
    m_bulk->setPopupMode(QToolButton::InstantPopup);
    m_bulk->setToolTip(QStringLiteral("Wake or shut down everyone shown here"));
    auto *menu = new QMenu(m_bulk);
    connect(menu, &QMenu::aboutToShow, this, &ParticipantsSidebar::fillBulkMenu);
    m_bulk->setMenu(menu);
    layout->addWidget(m_bulk);
    return row;
}

// The sort icon is faded to nothing rather than hidden, so the button keeps its place and the row
// does not shift when the pointer arrives.
void ParticipantsSidebar::refreshToolsRow()
{
    const bool ascending = m_model->sortAscending();
    m_sortButton->setIcon(QIcon(
        kitIconPixmap(ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"), 18,
                      withAlpha(Tokens::inkTertiary.resolve(this), m_headerHovered ? 1.0 : 0.0))));
    m_sortButton->setToolTip(
        QStringLiteral("Sort ")
        + (ascending ? QStringLiteral("Z\u2013A") : QStringLiteral("A\u2013Z")));
    m_sortButton->setAccessibleName(
        QStringLiteral("Sort participants, currently ")
        + (ascending ? QStringLiteral("A to Z") : QStringLiteral("Z to A")));
    // This badge stands in when there is no team row, which has a badge and a count of its own.
    m_toolsLive->setVisible(!m_model->showsTeamRow() && m_model->onlineCount() >= 1);
    const TeamPowerPlan::Kind plan = m_model->powerPlan().kind;
    const auto candidates = m_model->bulkCandidates();
    // The plans accepted here are ones for which `refreshPower` hides the power control, so the
    // same bulk actions are not offered in two places. At least one title must exist too, or the
    // menu would open empty.
    const bool offered
        = (plan == TeamPowerPlan::Kind::None || plan == TeamPowerPlan::Kind::NothingToChange)
        && (ParticipantBulkAction::wakeTitle(candidates)
            || ParticipantBulkAction::shutdownTitle(candidates));
    m_bulk->setVisible(offered);
    m_bulk->setIcon(kitIcon(QStringLiteral("ellipsis"), 22, Tokens::inkTertiary));
    if (offered && !m_bulk->menu()->isVisible())
        fillBulkMenu();
}

// Unlike the power menu it carries no notes. The titles come from the candidates at this moment,
// while the handlers name no agents and leave the choice to the model.
void ParticipantsSidebar::fillBulkMenu()
{
    QMenu *menu = m_bulk->menu();
    menu->clear();
    const auto candidates = m_model->bulkCandidates();
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    if (const std::optional<QString> wake = ParticipantBulkAction::wakeTitle(candidates)) {
        connect(menuItem(menu, *wake, QStringLiteral("power")), &QAction::triggered, menu, [model] {
            if (model)
                model->wakeAll();
        });
    }
    if (const std::optional<QString> shut = ParticipantBulkAction::shutdownTitle(candidates)) {
        connect(menuItem(menu, *shut, QStringLiteral("stop.circle")), &QAction::triggered, menu,
                [model] {
                    if (model)
                        model->askShutdown();
                });
    }
}

// Builds the scrolled column from top to bottom: the note, the room label, one section per group
// and a stretch that keeps short lists at the top. The sections need `m_listBody`, so it is made
// before them.
QWidget *ParticipantsSidebar::buildList(QWidget *parent)
{
    m_scroll = new ParticipantsListScroll(parent);
    m_scroll->setObjectName(QStringLiteral("participants.list"));
    // The content follows the viewport's width, which lets rows and wrapped texts fit the panel;
    // with the horizontal bar off, anything wider could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own fill shows through the list.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setPalette(clear);
    m_scroll->viewport()->setAutoFillBackground(false);
    applyOverlayScrollers(m_scroll);
    m_listBody = new WorkingAuraHost;
    m_listBody->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_listBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_listNote = listText(QString(), m_listBody);
    layout->addWidget(m_listNote);
    m_inRoom = new TWText(QStringLiteral("IN THIS ROOM"), Tokens::typeBadge, Tokens::inkTertiary,
                          m_listBody);
    m_inRoom->setObjectName(QStringLiteral("participants.inThisRoom"));
    QFont font = m_inRoom->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_inRoom->setFont(font);
    m_inRoom->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_inRoom);
    // A section's position in the array is its group's number, which `refreshGroups` relies on
    // when it looks for the matching bucket.
    for (Section &section : m_sections) {
        section = buildSection();
        layout->addLayout(section.column);
    }
    layout->addStretch();
    // Set after the layout is in place, as QScrollArea expects, and from here on the scroll area
    // owns the body.
    m_scroll->setWidget(m_listBody);
    return m_scroll;
}

// The note and the rows exclude each other: when the model gives an empty text, the groups are
// refreshed with no agents, which retires the rows left from before.
void ParticipantsSidebar::refreshList()
{
    const std::optional<QString> empty = m_model->listEmptyText();
    m_listNote->setVisible(empty.has_value());
    m_listNote->setText(empty.value_or(QString()));
    m_inRoom->setVisible(!empty && m_model->showsInRoomLabel());
    refreshGroups(empty ? QList<DiscussionAgent> {} : m_model->listedAgents());
}

// Returns a struct of pointers. The widgets belong to the list body at once, while the column gets
// its owner when `buildList` adds it to the layout.
ParticipantsSidebar::Section ParticipantsSidebar::buildSection()
{
    Section section;
    section.column = new QVBoxLayout;
    section.column->setContentsMargins(0, 0, 0, 4);
    section.column->setSpacing(0);
    section.heading = new QWidget(m_listBody);
    auto *heading = new QHBoxLayout(section.heading);
    heading->setContentsMargins(4, 6, 4, 2);
    section.title = new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary, section.heading);
    section.title->setObjectName(QStringLiteral("participants.groupHeading"));
    heading->addWidget(section.title);
    heading->addStretch();
    section.toggle = new QPushButton(section.heading);
    section.toggle->setObjectName(QStringLiteral("participants.offlineToggle"));
    section.toggle->setFlat(true);
    section.toggle->setCursor(Qt::PointingHandCursor);
    section.toggle->setFont(kitFont(Tokens::typeBadge));
    // The toggles of the sections share one model switch; `refreshGroups` shows a toggle only
    // where the model gives it a title.
    connect(section.toggle, &QPushButton::clicked, m_model.get(),
            &ParticipantsSidebarModel::toggleExpandOffline);
    heading->addWidget(section.toggle);
    section.column->addWidget(section.heading);
    section.rows = new QVBoxLayout;
    section.rows->setContentsMargins(0, 0, 0, 0);
    section.rows->setSpacing(0);
    section.column->addLayout(section.rows);
    section.faces = new QWidget(m_listBody);
    section.faces->setObjectName(QStringLiteral("participants.faces"));
    section.flow = new FlowLayout(6, 6, section.faces);
    section.flow->setContentsMargins(4, 4, 4, 4);
    section.column->addWidget(section.faces);
    return section;
}

// Widgets move from the old maps to new ones as their agents are met, and whatever is left in the
// old maps is no longer listed. With rows a, b and c and a new list of b and d, b is updated, d is
// built, and a and c are retired. An agent that folds from a row to a face loses the row and gets
// a new face.
void ParticipantsSidebar::refreshGroups(const QList<DiscussionAgent> &agents)
{
    QHash<QString, DiscussionAgent> byId;
    for (const DiscussionAgent &agent : agents)
        byId.insert(agent.agentId, agent);
    const QList<TeamBoxGroups::Bucket> buckets
        = agents.isEmpty() ? QList<TeamBoxGroups::Bucket> {} : m_model->buckets(agents);
    const bool headings = TeamBoxGroups::showsHeadings(buckets);
    QHash<QString, ParticipantRow *> rows;
    QHash<QString, ParticipantFace *> faces;
    // Runs over the sections rather than the buckets, so a group that has lost its last agent is
    // visited too, and its heading and faces are hidden.
    for (std::size_t group = 0; group < m_sections.size(); ++group) {
        Section &section = m_sections[group];
        const auto bucket = std::find_if(buckets.cbegin(), buckets.cend(), [&](const auto &b) {
            return std::size_t(b.group) == group;
        });
        // The layouts are filled again in order; the rows and faces themselves stay.
        while (QLayoutItem *item = section.rows->takeAt(0))
            delete item;
        // Deleting a layout item frees the item alone; the widget it stood for remains a child of
        // its parent and can be added again.
        while (QLayoutItem *item = section.flow->takeAt(0))
            delete item;
        if (bucket == buckets.cend()) {
            section.heading->hide();
            section.faces->hide();
            continue;
        }
        section.heading->setVisible(headings);
        // The count in the heading covers folded agents as well: 3 rows and 2 faces are counted as
        // 5.
        section.title->setText(TeamBoxGroups::headingText(
            bucket->group, int(bucket->rows.size() + bucket->faces.size())));
        const std::optional<QString> toggle = m_model->toggleTitle(*bucket);
        section.toggle->setVisible(toggle.has_value());
        section.toggle->setText(toggle.value_or(QString()));
        setStyleSheetIfChanged(section.toggle,
                               QStringLiteral("QPushButton{color:%1;border:none;}")
                                   .arg(Tokens::accent.resolve(this).name()));
        for (const QString &id : bucket->rows) {
            // An id the bucket names but the given list lacks is skipped, as there is no agent to
            // show for it.
            if (!byId.contains(id))
                continue;
            // `take` removes the entry, which marks the row as still in use, and gives null for a
            // new agent. This counts on an id appearing once among the rows. A row that changes
            // group keeps its widget, since rows of every section share the list body as parent.
            ParticipantRow *row = m_rows.take(id);
            if (row)
                row->setAgent(byId.value(id));
            else
                row = new ParticipantRow(byId.value(id), *m_model, m_services, m_listBody);
            section.rows->addWidget(row);
            rows.insert(id, row);
        }
        for (const QString &id : bucket->faces) {
            if (!byId.contains(id))
                continue;
            ParticipantFace *face = m_faces.take(id);
            if (face)
                face->setAgent(byId.value(id));
            else
                face = new ParticipantFace(byId.value(id), *m_model, m_services, section.faces);
            section.flow->addWidget(face);
            faces.insert(id, face);
        }
        // Hidden when no face was added, so that its margins do not leave a gap below the rows.
        section.faces->setVisible(section.flow->count() > 0);
    }
    // Agents no longer listed go, once their menus have closed.
    for (ParticipantRow *row : std::as_const(m_rows))
        RowLifetime::retire(row);
    for (ParticipantFace *face : std::as_const(m_faces))
        RowLifetime::retire(face);
    // The new maps replace the old ones after the retiring, so retired widgets are no longer
    // reachable from here and the next refresh cannot pick them up.
    m_rows = rows;
    m_faces = faces;
}
