#include "participants_sidebar.h"

#include "models/participants_sidebar_model.h"
#include "working_aura.h"

#include "ui/kit/attention_cues.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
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

QWidget *dotView(const QColor &color, int side, QWidget *parent)
{
    auto *dot = new QWidget(parent);
    dot->setFixedSize(side, side);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                           .arg(color.name(QColor::HexArgb))
                           .arg(side / 2));
    return dot;
}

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

QAction *menuItem(QMenu *menu, const QString &title, const QString &symbol)
{
    QAction *action = menu->addAction(title);
    if (hasKitIcon(symbol))
        action->setIcon(QIcon(kitIconPixmap(symbol, 32, menu->palette().text().color())));
    return action;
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

} // namespace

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
    m_layout->setContentsMargins(m_showsChrome ? 8 : 0, m_showsChrome ? 8 : 0,
                                 m_showsChrome ? 8 : 0, m_showsChrome ? 8 : 0);
    m_layout->setSpacing(0);
    connect(m_model.get(), &ParticipantsSidebarModel::changed, this,
            &ParticipantsSidebar::scheduleRebuild);
    connect(m_coordinatorDialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_coordinatorDialog->spec())
            m_model->coordinatorDismissed();
    });
    connect(m_shutdownDialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_shutdownDialog->spec())
            m_model->shutdownDismissed();
    });
    rebuild();
}

ParticipantsSidebar::~ParticipantsSidebar() = default;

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

void ParticipantsSidebar::paintEvent(QPaintEvent *)
{
    if (!m_showsChrome || !m_content || m_model->body() == ParticipantsSidebarModel::Body::nothing)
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
    // Colours are resolved when the rows are built: a new scheme builds them again.
    if (event->type() == QEvent::PaletteChange)
        scheduleRebuild();
}

bool ParticipantsSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_headerHovered = event->type() == QEvent::Enter;
        if (m_sortButton)
            m_sortButton->setProperty("hovered", m_headerHovered);
        if (auto *sort = qobject_cast<QToolButton *>(m_sortButton.data()))
            sort->setIcon(QIcon(kitIconPixmap(
                m_model->sortAscending() ? QStringLiteral("arrow.up")
                                         : QStringLiteral("arrow.down"),
                18, withAlpha(Tokens::inkTertiary.resolve(this), m_headerHovered ? 1.0 : 0.0))));
    }
    return QWidget::eventFilter(watched, event);
}

void ParticipantsSidebar::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // An open menu or card of a row waits: rebuilding would close it under the pointer.
        if (QApplication::activePopupWidget()) {
            QTimer::singleShot(400, this, [this] {
                m_rebuildPending = false;
                scheduleRebuild();
            });
            return;
        }
        m_rebuildPending = false;
        rebuild();
    });
}

void ParticipantsSidebar::syncDialogs()
{
    const std::optional<TWDialogSpec> coordinator = m_model->coordinatorConfirmation();
    if (coordinator.has_value() != m_coordinatorDialog->spec().has_value())
        m_coordinatorDialog->setSpec(coordinator);
    const std::optional<TWDialogSpec> shutdown = m_model->shutdownConfirmation();
    if (shutdown.has_value() != m_shutdownDialog->spec().has_value())
        m_shutdownDialog->setSpec(shutdown);
}

void ParticipantsSidebar::rebuild()
{
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    delete m_content;
    auto *content = new QWidget(this);
    m_content = content;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (m_model->body()) {
    case ParticipantsSidebarModel::Body::skeleton:
        layout->addWidget(new ParticipantsSkeleton(m_services.shimmer, m_model->skeletonRows(),
                                                   ParticipantsSidebarModel::loadingLabel,
                                                   content));
        break;
    case ParticipantsSidebarModel::Body::nothing:
        break;
    case ParticipantsSidebarModel::Body::list: {
        if (m_model->adoption())
            layout->addWidget(buildAdoptionNote(content));
        auto *inner = new QWidget(content);
        inner->setObjectName(QStringLiteral("participants.roster"));
        inner->setAccessibleName(QStringLiteral("Active AI participants"));
        auto *innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(0, 0, 0, 0);
        innerLayout->setSpacing(4);
        innerLayout->addWidget(buildHeader(inner));
        innerLayout->addWidget(buildList(inner), 1);
        layout->addWidget(inner, 1);
        break;
    }
    }
    m_layout->addWidget(content);
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(scrolled);
    syncDialogs();
    update();
}

QWidget *ParticipantsSidebar::buildAdoptionNote(QWidget *parent)
{
    const RoomTeamAdoptionNotice notice = *m_model->adoption();
    const QString sentence = QStringLiteral("Switched to ") + notice.teamName
        + QStringLiteral(", this room\u2019s team.");
    auto *outer = new QWidget(parent);
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(8, 0, 8, 8);
    auto *note = new QFrame(outer);
    note->setObjectName(QStringLiteral("participants.roomTeamChange"));
    note->setAccessibleName(sentence);
    note->setStyleSheet(
        QStringLiteral("#participants\\.roomTeamChange{background:%1;border-radius:8px;"
                       "border-left:2px solid %2;}")
            .arg(Tokens::card.resolve(this).name(), Tokens::accent.resolve(this).name()));
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *text = new TWText(sentence, Tokens::typeCaption, Tokens::inkSecondary, note);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *undo = new QPushButton(QStringLiteral("Undo"), note);
    undo->setObjectName(QStringLiteral("participants.roomTeamCancel"));
    undo->setFlat(true);
    undo->setCursor(Qt::PointingHandCursor);
    undo->setToolTip(QStringLiteral("Go back to the team you were on"));
    undo->setAccessibleName(QStringLiteral("Undo, go back to your previous team"));
    undo->setFont(kitFont(Tokens::typeCaption, QFont::DemiBold));
    undo->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;}")
                            .arg(Tokens::accent.resolve(this).name()));
    const std::optional<QString> previous = notice.previousTeamID;
    connect(undo, &QPushButton::clicked, this,
            [this, previous] { m_model->undoAdoption(previous); });
    row->addWidget(undo, 0, Qt::AlignTop);
    outerLayout->addWidget(note);
    return outer;
}

QWidget *ParticipantsSidebar::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (m_model->showsTeamRow())
        layout->addWidget(buildTeamRow(header));
    layout->addWidget(buildToolsRow(header));
    return header;
}

QWidget *ParticipantsSidebar::buildTeamRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    layout->addWidget(buildSwitcher(row));
    layout->addStretch();
    const TeamPowerPlan plan = m_model->powerPlan();
    if (plan.kind != TeamPowerPlan::Kind::none) {
        if (QWidget *power = buildPowerControl(row))
            layout->addWidget(power);
        if (QWidget *tally = buildTally(row))
            layout->addWidget(tally);
    } else if (m_model->onlineCount() >= 1) {
        layout->addWidget(participantsLiveBadge(row));
    }
    return row;
}

QWidget *ParticipantsSidebar::buildSwitcher(QWidget *parent)
{
    const bool active = m_model->hasActiveTeam();
    const QString name = m_model->activeTeamName();
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("participants.teamSwitcher"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(QIcon(kitIconPixmap(
        active ? QStringLiteral("bookmark.fill") : QStringLiteral("person.3.fill"), 18,
        active ? Tokens::accent.resolve(this) : Tokens::inkTertiary.resolve(this))));
    button->setIconSize(QSize(9, 9));
    button->setText(name + QStringLiteral("  \u25BE"));
    button->setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
    button->setToolTip(QStringLiteral("Scope the roster to a deployed team, or show all agents"));
    button->setAccessibleName(QStringLiteral("Active team: ") + name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:7px;"
                       "padding:2px 6px;}QToolButton:hover{background:%4;}"
                       "QToolButton::menu-indicator{image:none;}")
            .arg(Tokens::inkSecondary.resolve(this).name(), Tokens::cardRaised.resolve(this).name(),
                 withAlpha(Tokens::inkTertiary.resolve(this), 0.35).name(QColor::HexArgb),
                 Tokens::card.resolve(this).name()));
    auto *menu = new QMenu(button);
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    for (const ParticipantsSidebarModel::TeamItem &item : m_model->teamItems()) {
        if (item.kind == ParticipantsSidebarModel::TeamItem::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menuItem(menu, item.title, item.symbol);
        action->setObjectName(item.accessibilityId);
        if (item.symbol == QLatin1String("checkmark")) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const auto kind = item.kind;
        const std::optional<QString> team = item.teamId;
        connect(action, &QAction::triggered, menu, [model, kind, team] {
            if (!model)
                return;
            if (kind == ParticipantsSidebarModel::TeamItem::Kind::team && team)
                model->chooseTeam(*team);
            else if (kind == ParticipantsSidebarModel::TeamItem::Kind::allAgents)
                model->chooseAllAgents();
            else if (kind == ParticipantsSidebarModel::TeamItem::Kind::manage)
                model->manageTeams();
        });
    }
    button->setMenu(menu);
    return button;
}

QWidget *ParticipantsSidebar::buildPowerControl(QWidget *parent)
{
    const TeamPowerPlan plan = m_model->powerPlan();
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    switch (plan.kind) {
    case TeamPowerPlan::Kind::wake: {
        auto *button = sidebarSymbolButton(QStringLiteral("power"), Tokens::accent.resolve(this),
                                           11, parent);
        button->setObjectName(QStringLiteral("participants.startAll"));
        button->setToolTip(QStringLiteral("Start ")
                           + (plan.wakeCount == 1
                                  ? QStringLiteral("1 agent")
                                  : QString::number(plan.wakeCount) + QStringLiteral(" agents"))
                           + QStringLiteral(" on this team"));
        button->setAccessibleName(QStringLiteral("Start team"));
        new AttentionCueTarget(button, QStringLiteral("participants-startTeam"),
                               AttentionCue::Edge::trailing, m_model->wantsStartTeamCue());
        connect(button, &QToolButton::clicked, this, [model] {
            if (model)
                model->wakeAll();
        });
        return button;
    }
    case TeamPowerPlan::Kind::shutDown: {
        auto *button = sidebarSymbolButton(QStringLiteral("power"), Tokens::danger.resolve(this),
                                           11, parent);
        button->setObjectName(QStringLiteral("participants.shutdownAll"));
        button->setToolTip(QStringLiteral("Shut down ")
                           + (plan.shutDownCount == 1
                                  ? QStringLiteral("1 agent")
                                  : QStringLiteral("all ") + QString::number(plan.shutDownCount)
                                      + QStringLiteral(" agents"))
                           + QStringLiteral(" on this team"));
        button->setAccessibleName(QStringLiteral("Shut down team"));
        connect(button, &QToolButton::clicked, this, [model] {
            if (model)
                model->askShutdown();
        });
        return button;
    }
    case TeamPowerPlan::Kind::mixed: {
        auto *button = sidebarSymbolButton(QStringLiteral("power"),
                                           Tokens::inkSecondary.resolve(this), 11, parent);
        button->setObjectName(QStringLiteral("participants.shutdownAll"));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolTip(
            QStringLiteral("Some of this team is up \u2014 choose what to start or stop"));
        button->setAccessibleName(QStringLiteral("Team power options"));
        auto *menu = new QMenu(button);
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
        if (!notes.isEmpty()) {
            menu->addSeparator();
            for (const QString &note : notes)
                menu->addAction(note)->setEnabled(false);
        }
        button->setMenu(menu);
        return button;
    }
    case TeamPowerPlan::Kind::none:
    case TeamPowerPlan::Kind::nothingToChange:
        break;
    }
    return nullptr;
}

QWidget *ParticipantsSidebar::buildTally(QWidget *parent)
{
    const std::optional<std::pair<int, int>> live
        = TeamBoxGroups::liveCount(m_model->bulkCandidates());
    if (!live)
        return nullptr;
    const auto [online, total] = *live;
    auto *tally = new QWidget(parent);
    tally->setObjectName(QStringLiteral("participants.onlineTally"));
    tally->setAccessibleName(QStringLiteral("%1 of %2 agents online").arg(online).arg(total));
    auto *layout = new QHBoxLayout(tally);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *dots = new QHBoxLayout;
    dots->setSpacing(3);
    for (int i = 0; i < total; ++i)
        dots->addWidget(dotView(i < online ? onlineGreen.resolve(this)
                                           : withAlpha(Tokens::inkTertiary.resolve(this), 0.4),
                                6, tally));
    layout->addLayout(dots);
    layout->addWidget(new TWText(QStringLiteral("%1 of %2 online").arg(online).arg(total),
                                 Tokens::typeBadge,
                                 online > 0 ? Tokens::inkSecondary : Tokens::warning, tally));
    return tally;
}

QWidget *ParticipantsSidebar::buildToolsRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("participants.tools"));
    row->installEventFilter(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    const bool ascending = m_model->sortAscending();
    auto *sort = sidebarSymbolButton(
        ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"),
        withAlpha(Tokens::inkTertiary.resolve(this), m_headerHovered ? 1.0 : 0.0), 9, row);
    sort->setFixedSize(16, 16);
    sort->setObjectName(QStringLiteral("participants.sort"));
    sort->setToolTip(QStringLiteral("Sort ")
                     + (ascending ? QStringLiteral("Z\u2013A") : QStringLiteral("A\u2013Z")));
    sort->setAccessibleName(QStringLiteral("Sort participants, currently ")
                            + (ascending ? QStringLiteral("A to Z") : QStringLiteral("Z to A")));
    connect(sort, &QToolButton::clicked, m_model.get(), &ParticipantsSidebarModel::toggleSort);
    m_sortButton = sort;
    layout->addWidget(sort);
    layout->addStretch();
    if (!m_model->showsTeamRow() && m_model->onlineCount() >= 1)
        layout->addWidget(participantsLiveBadge(row));
    const TeamPowerPlan::Kind plan = m_model->powerPlan().kind;
    if (plan == TeamPowerPlan::Kind::none || plan == TeamPowerPlan::Kind::nothingToChange) {
        if (QWidget *bulk = buildBulkMenu(row))
            layout->addWidget(bulk);
    }
    return row;
}

QWidget *ParticipantsSidebar::buildBulkMenu(QWidget *parent)
{
    const auto candidates = m_model->bulkCandidates();
    const std::optional<QString> wake = ParticipantBulkAction::wakeTitle(candidates);
    const std::optional<QString> shut = ParticipantBulkAction::shutdownTitle(candidates);
    if (!wake && !shut)
        return nullptr;
    auto *button = sidebarSymbolButton(QStringLiteral("ellipsis"),
                                       Tokens::inkTertiary.resolve(this), 11, parent);
    button->setObjectName(QStringLiteral("participants.bulkMenu"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(QStringLiteral("Wake or shut down everyone shown here"));
    auto *menu = new QMenu(button);
    QPointer<ParticipantsSidebarModel> model(m_model.get());
    if (wake) {
        connect(menuItem(menu, *wake, QStringLiteral("power")), &QAction::triggered, menu, [model] {
            if (model)
                model->wakeAll();
        });
    }
    if (shut) {
        connect(menuItem(menu, *shut, QStringLiteral("stop.circle")), &QAction::triggered, menu,
                [model] {
                    if (model)
                        model->askShutdown();
                });
    }
    button->setMenu(menu);
    return button;
}

QWidget *ParticipantsSidebar::buildList(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("participants.list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own fill shows through the list.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    scroll->viewport()->setAutoFillBackground(false);
    applyOverlayScrollers(scroll);
    auto *body = new WorkingAuraHost;
    body->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (const std::optional<QString> empty = m_model->listEmptyText()) {
        layout->addWidget(listText(*empty, body));
    } else {
        if (m_model->showsInRoomLabel()) {
            auto *label = new TWText(QStringLiteral("IN THIS ROOM"), Tokens::typeBadge,
                                     Tokens::inkTertiary, body);
            label->setObjectName(QStringLiteral("participants.inThisRoom"));
            QFont font = label->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            label->setFont(font);
            label->setContentsMargins(4, 4, 4, 0);
            layout->addWidget(label);
        }
        addGroups(layout, m_model->listedAgents(), body);
    }
    layout->addStretch();
    scroll->setWidget(body);
    m_scroll = scroll;
    return scroll;
}

void ParticipantsSidebar::addGroups(QVBoxLayout *layout, const QList<DiscussionAgent> &agents,
                                    QWidget *parent)
{
    QHash<QString, DiscussionAgent> byId;
    for (const DiscussionAgent &agent : agents)
        byId.insert(agent.agentId, agent);
    const QList<TeamBoxGroups::Bucket> buckets = m_model->buckets(agents);
    const bool headings = TeamBoxGroups::showsHeadings(buckets);
    for (const TeamBoxGroups::Bucket &bucket : buckets) {
        auto *section = new QWidget(parent);
        section->setObjectName(QStringLiteral("participants.group.")
                               + QString::number(int(bucket.group)));
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 4);
        sectionLayout->setSpacing(0);
        if (headings) {
            auto *heading = new QWidget(section);
            auto *headingLayout = new QHBoxLayout(heading);
            headingLayout->setContentsMargins(4, 6, 4, 2);
            auto *title
                = new TWText(TeamBoxGroups::headingText(
                                 bucket.group, int(bucket.rows.size() + bucket.faces.size())),
                             Tokens::typeBadge, Tokens::inkTertiary, heading);
            title->setObjectName(QStringLiteral("participants.groupHeading"));
            headingLayout->addWidget(title);
            headingLayout->addStretch();
            if (const std::optional<QString> toggle = m_model->toggleTitle(bucket)) {
                auto *button = new QPushButton(*toggle, heading);
                button->setObjectName(QStringLiteral("participants.offlineToggle"));
                button->setFlat(true);
                button->setCursor(Qt::PointingHandCursor);
                button->setFont(kitFont(Tokens::typeBadge));
                button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;}")
                                          .arg(Tokens::accent.resolve(this).name()));
                connect(button, &QPushButton::clicked, m_model.get(),
                        &ParticipantsSidebarModel::toggleExpandOffline);
                headingLayout->addWidget(button);
            }
            sectionLayout->addWidget(heading);
        }
        for (const QString &id : bucket.rows) {
            if (byId.contains(id))
                sectionLayout->addWidget(
                    new ParticipantRow(byId.value(id), *m_model, m_services, section));
        }
        if (!bucket.faces.isEmpty()) {
            auto *faces = new QWidget(section);
            faces->setObjectName(QStringLiteral("participants.faces"));
            auto *flow = new FlowLayout(6, 6, faces);
            flow->setContentsMargins(4, 4, 4, 4);
            for (const QString &id : bucket.faces) {
                if (byId.contains(id))
                    flow->addWidget(
                        new ParticipantFace(byId.value(id), *m_model, m_services, faces));
            }
            sectionLayout->addWidget(faces);
        }
        layout->addWidget(section);
    }
}
