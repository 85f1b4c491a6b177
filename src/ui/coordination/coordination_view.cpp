/*
 * Draws the coordination page: a reclaim notice, an error, the task board, fleet figures and the
 * event stream, all read from one view model. Model and roster signals drive it, and each part is
 * rebuilt whole and swapped into the place of the old one. The clock tick is lighter: it updates
 * the lease pills on the existing cards and rebuilds only the fleet part. User input goes back to
 * the model, whose signals then bring the new state here. An outer widget puts off making the
 * model and the page until it is first shown.
 */
#include "ui/coordination/coordination_view.h"

#include "realtime/workspace_roster_store.h"
#include "ui/coordination/console_rows.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int maximumPageWidth = 1440;
// Sent as the reason with each block from a card, since the console does not ask the user for one.
const QString consoleBlockReason = QStringLiteral("paused via native console");

// A one-point rule in the hairline colour.
class Hairline final : public QWidget
{
public:
    explicit Hairline(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The colour is resolved against this widget at each paint rather than stored, so a repaint
    // picks up whatever it resolves to then.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The reclaim notice's card: canvas fill, an info-tinted outline.
class NoticeCard final : public QWidget
{
public:
    explicit NoticeCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("reclaimNotice"));
    }

protected:
    // The outline is 1 wide and its path is inset by 0.5, so the stroke covers 0 to 1 from the
    // edge and stays inside the widget.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = Tokens::info.resolve(this);
        outline.setAlphaF(0.35);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Tokens::canvas.resolve(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Swaps one part of the page (found in nested rows too) for a fresh one; the old part may be
// the sender of the signal being handled, so it goes later.
void replacePart(QVBoxLayout *page, QWidget *&part, QWidget *fresh, bool visible = true)
{
    // The layout hands back the old part's item, ours to free (the part itself goes below).
    delete page->replaceWidget(part, fresh);
    // Comes after the swap, because replaceWidget gives `fresh` its parent if it had none, and a
    // widget shown without a parent would open as a window of its own. The explicit call also
    // shows a part added to a page already on screen, or keeps an empty one hidden.
    fresh->setVisible(visible);
    RowLifetime::retire(part);
    // `part` is a reference to the view's member, so the next rebuild finds the new widget.
    // Between rebuilds the member always names the widget that is in the layout.
    part = fresh;
}

// Returns a card that holds only its heading; callers append their lines through card->layout(),
// which is always a QVBoxLayout.
QWidget *fleetCard(const QString &heading, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setMinimumWidth(180);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new TWText(heading, Tokens::typeCaption, Tokens::inkTertiary, card));
    return card;
}

QWidget *fleetEntry(const QString &name, const QString &value, const DynamicColor &nameColor,
                    const DynamicColor &valueColor, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *label = new TWText(name, Tokens::typeBody, nameColor, entry);
    // The name gives way when space is short, so the value to its right stays readable.
    label->setElided(true);
    row->addWidget(label, 1);
    row->addSpacing(8);
    row->addWidget(new TWText(value, Tokens::typeMono, valueColor, entry));
    return entry;
}

QString agentName(const QString &agentId, const QList<DiscussionAgent> &agents)
{
    return WorkspaceRosterStore::displayName(agentId, agents)
        .value_or(QStringLiteral("Unknown agent"));
}

} // namespace

// Builds the fixed frame of the page, then connects the signals, then fills the parts once. The
// model, roster, sleeper and report menu are held by reference and must outlive the view.
CoordinationView::CoordinationView(CoordinationViewModel &model,
                                   std::optional<QString> pendingTaskId,
                                   Required<void()> onConsumePendingTask,
                                   std::optional<QString> currentUserId,
                                   WorkspaceRosterStore &roster, TallowinKit::Sleeper &sleeper,
                                   ReportBugMenu &reports, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_pendingTaskId(std::move(pendingTaskId))
    , m_onConsumePendingTask(std::move(onConsumePendingTask))
    , m_currentUserId(std::move(currentUserId))
    , m_roster(roster)
    , m_sleeper(sleeper)
    , m_reports(reports)
{
    setObjectName(QStringLiteral("coordinationView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the viewport's width the same when a rebuild makes the page
    // longer or shorter, so texts do not wrap anew because of it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *outer = new QWidget;
    auto *outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(outer);
    content->setMaximumWidth(maximumPageWidth);
    outerRow->addWidget(content, 1);
    // Takes the width the content cannot use once it has reached its maximum.
    outerRow->addStretch(0);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(24);

    m_notice = new QWidget(content);
    m_notice->hide();
    page->addWidget(m_notice);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(
        new TWText(QStringLiteral("Coordination"), Tokens::typeTitle1, Tokens::ink, content));
    m_spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, content);
    m_spinner->setObjectName(QStringLiteral("coordinationSpinner"));
    m_spinner->setVisible(m_model.isLoading());
    titleRow->addWidget(m_spinner);
    titleRow->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), content);
    m_refresh->setObjectName(QStringLiteral("coordinationRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model.refresh(); });
    titleRow->addWidget(m_refresh);
    header->addLayout(titleRow);
    auto *lede = new TWText(QStringLiteral("Multi-agent tasks and the workspace event stream. The "
                                           "cloud is the source of truth."),
                            Tokens::typeCallout, Tokens::inkSecondary, content);
    lede->setWordWrap(true);
    header->addWidget(lede);
    page->addLayout(header);

    m_errorHolder = new QWidget(content);
    m_errorHolder->hide();
    page->addWidget(m_errorHolder);
    m_board = new QWidget(content);
    page->addWidget(m_board);
    page->addWidget(new Hairline(content));
    m_fleet = new QWidget(content);
    page->addWidget(m_fleet);
    page->addWidget(new Hairline(content));

    auto *stream = new QVBoxLayout;
    stream->setSpacing(12);
    auto *streamHeading = new QHBoxLayout;
    streamHeading->setSpacing(12);
    streamHeading->addWidget(new TWSectionLabel(QStringLiteral("Event stream"), content));
    streamHeading->addStretch(1);
    m_heartbeatsHidden = new TWText(QStringLiteral("Heartbeats hidden"), Tokens::typeBody,
                                    Tokens::inkTertiary, content);
    m_heartbeatsHidden->setObjectName(QStringLiteral("heartbeatsHidden"));
    streamHeading->addWidget(m_heartbeatsHidden);
    m_showHeartbeats = new QCheckBox(QStringLiteral("Show heartbeats"), content);
    m_showHeartbeats->setObjectName(QStringLiteral("showHeartbeats"));
    m_showHeartbeats->setFont(kitFont(Tokens::typeBody));
    streamHeading->addWidget(m_showHeartbeats);
    m_topic = new TWSearchField(QStringLiteral("Filter by topic"), false, content);
    m_topic->setObjectName(QStringLiteral("topicFilter"));
    m_topic->setMaximumWidth(240);
    // Set before queryChanged is connected, so filling in the model's own filter is not sent back
    // to it as user input.
    m_topic->setQuery(m_model.topicFilter());
    streamHeading->addWidget(m_topic, 1);
    stream->addLayout(streamHeading);
    m_events = new QWidget(content);
    stream->addWidget(m_events);
    page->addLayout(stream);
    page->addStretch(1);
    // The scroll area takes ownership of `outer` and with it of the whole page.
    setWidget(outer);

    // This and showHeartbeatsChanged below form a circle that ends by itself: QCheckBox emits
    // toggled only when its state really changes, so writing the model's value back stops there.
    connect(m_showHeartbeats, &QCheckBox::toggled, this,
            [this](bool on) { m_model.setShowHeartbeats(on); });
    connect(m_topic, &TWSearchField::queryChanged, this,
            [this](const QString &query) { m_model.setTopicFilter(query); });

    // The order matters: revealPendingTask looks the task up in m_rows, which rebuildBoard has
    // just filled with the new cards. The fleet part follows because its load and lease figures
    // come from the tasks.
    connect(&m_model, &CoordinationViewModel::sectionsChanged, this, [this] {
        rebuildBoard();
        rebuildFleet();
        revealPendingTask();
    });
    // The fleet part is rebuilt as well, since its reclaim counts are taken from the events.
    connect(&m_model, &CoordinationViewModel::eventsChanged, this, [this] {
        rebuildEvents();
        rebuildFleet();
    });
    connect(&m_model, &CoordinationViewModel::nowChanged, this, &CoordinationView::tick);
    // Connectivity changes only buttons and tooltips, so the cards are kept and told, not rebuilt.
    connect(&m_model, &CoordinationViewModel::isOnlineChanged, this, [this] {
        for (TaskRow *row : std::as_const(m_rows))
            row->setOnline(m_model.isOnline());
    });
    connect(&m_model, &CoordinationViewModel::isLoadingChanged, this,
            [this] { m_spinner->setVisible(m_model.isLoading()); });
    connect(&m_model, &CoordinationViewModel::errorMessageChanged, this,
            &CoordinationView::rebuildError);
    connect(&m_model, &CoordinationViewModel::reclaimToastChanged, this,
            &CoordinationView::reclaimToastChanged);
    connect(&m_model, &CoordinationViewModel::showHeartbeatsChanged, this, [this] {
        m_showHeartbeats->setChecked(m_model.showHeartbeats());
        m_heartbeatsHidden->setVisible(!m_model.showHeartbeats());
    });
    // The comparison keeps the field from being rewritten with its own text when the change began
    // with the user's typing.
    connect(&m_model, &CoordinationViewModel::topicFilterChanged, this, [this] {
        if (m_topic->query() != m_model.topicFilter())
            m_topic->setQuery(m_model.topicFilter());
    });
    // The request is cleared once taken, so that it is served a single time. If clearing it emits
    // this signal again, the value is empty and nothing happens.
    connect(&m_model, &CoordinationViewModel::scrollToTaskIdChanged, this, [this] {
        if (const std::optional<QString> taskId = m_model.scrollToTaskId()) {
            focusTask(*taskId);
            m_model.clearScrollToTaskId();
        }
    });
    // Agent names appear on the cards, in the fleet figures and beside the events, so a roster
    // change touches all three.
    connect(&m_roster, &WorkspaceRosterStore::agentsChanged, this, [this] {
        rebuildBoard();
        rebuildFleet();
        rebuildEvents();
    });

    // Signals report only changes, so the state the model already has must be read once by hand.
    m_showHeartbeats->setChecked(m_model.showHeartbeats());
    m_heartbeatsHidden->setVisible(!m_model.showHeartbeats());
    rebuildBoard();
    rebuildFleet();
    rebuildEvents();
    rebuildError();
    reclaimToastChanged();
}

CoordinationView::~CoordinationView() = default;

// Polling is tied to visibility: it starts when the page is shown and stops in hideEvent, so a
// page in the background does not ask for it.
void CoordinationView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_model.startPolling();
}

void CoordinationView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    m_model.stopPolling();
}

// Only stores the id; the search is made in revealPendingTask when the board next changes. A new
// id replaces one that is still waiting, and an empty value withdraws it.
void CoordinationView::setPendingTaskId(std::optional<QString> taskId)
{
    m_pendingTaskId = std::move(taskId);
}

// Makes a card for the current toast, or an empty hidden widget that keeps the notice's place when
// there is none.
void CoordinationView::rebuildNotice()
{
    // The parent is the content widget, whose layout the constructor made as a QVBoxLayout; the
    // cast relies on that. The other rebuild methods find the page in the same way.
    auto *page = static_cast<QVBoxLayout *>(m_notice->parentWidget()->layout());
    const std::optional<CoordinationViewModel::ReclaimToast> &toast = m_model.reclaimToast();
    QWidget *fresh = toast ? new NoticeCard(m_notice->parentWidget()) : new QWidget;
    if (toast) {
        auto *layout = new QVBoxLayout(fresh);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        auto *title = new TWText(toast->title, Tokens::typeBodyLarge, Tokens::ink, fresh);
        title->setObjectName(QStringLiteral("noticeTitle"));
        layout->addWidget(title);
        auto *body = new TWText(toast->body, Tokens::typeBody, Tokens::inkSecondary, fresh);
        body->setObjectName(QStringLiteral("noticeBody"));
        body->setWordWrap(true);
        layout->addWidget(body);
        // The button needs a task to lead to; a toast without a task id shows its text alone.
        if (toast->taskId) {
            auto *view = new QPushButton(QStringLiteral("View in Coordination"), fresh);
            view->setObjectName(QStringLiteral("viewInCoordination"));
            view->setDefault(true);
            connect(view, &QPushButton::clicked, this, [this] { m_model.showReclaimedTask(); });
            layout->addWidget(view, 0, Qt::AlignLeft);
        }
    }
    replacePart(page, m_notice, fresh, bool(toast));
}

// Redraws the notice at each change but starts a timer only for a new id. If toast A changes its
// text, its first timer runs on; if B replaces A, a second one starts. Once the toast is gone
// m_noticeId is empty, so the same id raised again counts as new.
void CoordinationView::reclaimToastChanged()
{
    rebuildNotice();
    const std::optional<CoordinationViewModel::ReclaimToast> &toast = m_model.reclaimToast();
    const std::optional<QString> id = toast ? std::optional<QString>(toast->id) : std::nullopt;
    const bool raised = id && id != m_noticeId;
    m_noticeId = id;
    if (raised)
        clearNoticeLater();
}

// Waits for noticeDuration and then clears the toast through the model, whose signal removes the
// card. Callers drop the returned task: a QCoro coroutine starts at once and runs on without its
// handle.
QCoro::Task<> CoordinationView::clearNoticeLater()
{
    // Lives in the coroutine's frame, so it can be tested after the wait even if the view has been
    // destroyed meanwhile; `this` could not be.
    QPointer<CoordinationView> self = this;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    co_await m_sleeper.sleep(noticeDuration, going);
    if (self)
        self->m_model.clearReclaimToast(); // whichever notice shows now
}

// Without a message the new holder is an empty row and is hidden, so it takes up no room on the
// page.
void CoordinationView::rebuildError()
{
    auto *page = static_cast<QVBoxLayout *>(m_errorHolder->parentWidget()->layout());
    const std::optional<QString> &message = m_model.errorMessage();
    auto *fresh = new QWidget(m_errorHolder->parentWidget());
    auto *row = new QHBoxLayout(fresh);
    row->setContentsMargins(0, 0, 0, 0);
    if (message) {
        auto *pill = new TWStatusPill(*message, TWStatus::Error, fresh);
        pill->setObjectName(QStringLiteral("coordinationError"));
        pill->setAccessibleName(QStringLiteral("Error: ") + *message);
        row->addWidget(pill);
        row->addStretch(1);
    }
    replacePart(page, m_errorHolder, fresh, bool(message));
}

// Makes all sections and cards anew from the model. What must survive a rebuild therefore lives in
// the view and not in a card, such as the highlighted id, which is put back on the matching card
// below.
void CoordinationView::rebuildBoard()
{
    auto *page = static_cast<QVBoxLayout *>(m_board->parentWidget()->layout());
    auto *fresh = new QWidget(m_board->parentWidget());
    fresh->setObjectName(QStringLiteral("coordinationBoard"));
    auto *board = new QVBoxLayout(fresh);
    board->setContentsMargins(0, 0, 0, 0);
    board->setSpacing(16);
    // The old cards stay alive until replacePart retires them, but are dropped from the map first,
    // so later ticks and lookups reach only cards of the new board.
    m_rows.clear();
    const QList<DiscussionAgent> agents = m_roster.agents();
    for (const TaskGrouping::Section &section : m_model.sections()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        const QString label = taskStatusLabel(section.status);
        heading->addWidget(new TWSectionLabel(label, fresh));
        auto *count = new TWText(QString::number(section.tasks.size()), Tokens::typeCaption,
                                 Tokens::inkTertiary, fresh);
        count->setObjectName(QStringLiteral("sectionCount"));
        heading->addWidget(count);
        heading->addStretch(1);
        block->addLayout(heading);
        // An empty section keeps its heading with a count of 0 and says so in words: a label
        // "Blocked" gives "No blocked tasks."
        if (section.tasks.isEmpty()) {
            auto *empty = new TWText(QStringLiteral("No %1 tasks.").arg(label.toLower()),
                                     Tokens::typeBody, Tokens::inkTertiary, fresh);
            empty->setContentsMargins(12, 0, 12, 0);
            block->addWidget(empty);
        }
        for (const CoordinationTask &task : section.tasks) {
            // Copied by value into the callbacks, which live on in the card after this loop and
            // its section are gone.
            const QString id = task.id;
            // The model is captured by name: GCC 12 under the sanitizers reads a nested
            // lambda's captured `this` from the member-function pointer beside it.
            CoordinationViewModel *model = &m_model;
            // Turns a model operation that takes a task id into a callback without arguments for
            // this card. The pointer and id are captured by value, as the inner lambda outlives
            // `run`. The returned coroutine is dropped and runs on by itself.
            const auto run = [model, id](QCoro::Task<> (CoordinationViewModel::*op)(QString)) {
                return [model, id, op] { (model->*op)(id); };
            };
            // The values follow the order in which TaskRowCallbacks declares its fields: claim,
            // complete, fail, start, block, unblock, release, reports. The first seven share one
            // type, so a swapped pair would still compile and run the wrong action.
            TaskRowCallbacks callbacks {
                run(&CoordinationViewModel::claim),
                run(&CoordinationViewModel::complete),
                run(&CoordinationViewModel::fail),
                run(&CoordinationViewModel::start),
                [model, id] { model->block(id, consoleBlockReason); },
                run(&CoordinationViewModel::unblock),
                run(&CoordinationViewModel::release),
                &m_reports,
            };
            auto *row = new TaskRow(task, m_model.now(), m_model.agentId(), m_model.isOnline(),
                                    agents, std::move(callbacks), fresh);
            // m_highlighted may be empty, and an empty optional equals no id, so then no card gets
            // a ring.
            row->setHighlighted(m_highlighted == id);
            // The map only points at the cards; `fresh` owns them as their parent.
            m_rows.insert(id, row);
            block->addWidget(row);
            block->addWidget(new Hairline(fresh));
        }
        board->addLayout(block);
    }
    replacePart(page, m_board, fresh);
}

// Builds three cards side by side: claims per agent, leases close to their end, and reclaims per
// agent. It runs at every tick as well, because the seconds left and the set of expiring leases
// depend on the time.
void CoordinationView::rebuildFleet()
{
    auto *page = static_cast<QVBoxLayout *>(m_fleet->parentWidget()->layout());
    auto *fresh = new QWidget(m_fleet->parentWidget());
    fresh->setObjectName(QStringLiteral("fleetHealth"));
    auto *layout = new QVBoxLayout(fresh);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TWSectionLabel(QStringLiteral("Fleet health"), fresh));
    auto *grid = new QHBoxLayout;
    grid->setSpacing(24);

    const QList<DiscussionAgent> agents = m_roster.agents();
    const QList<CoordinationTask> tasks = m_model.allTasks();
    // The line is made with `fresh` as its parent, but adding it to the card's layout moves it
    // under the card.
    const auto addEmpty = [fresh](QWidget *card, const QString &text) {
        auto *line = new TWText(text, Tokens::typeBody, Tokens::inkTertiary, fresh);
        // A card is a third of the console: its line wraps rather than losing its end.
        line->setWordWrap(true);
        card->layout()->addWidget(line);
    };

    QWidget *load = fleetCard(QStringLiteral("Per-agent load"), fresh);
    load->setObjectName(QStringLiteral("loadCard"));
    const auto loads = TaskGrouping::loadByAgent(tasks);
    for (const auto &[agentId, count] : loads)
        load->layout()->addWidget(fleetEntry(agentName(agentId, agents), QString::number(count),
                                             Tokens::inkSecondary, Tokens::inkTertiary, load));
    if (loads.isEmpty())
        addEmpty(load, QStringLiteral("No active claims."));

    QWidget *expiring = fleetCard(QStringLiteral("Lease expiring soon"), fresh);
    expiring->setObjectName(QStringLiteral("expiringCard"));
    const QList<CoordinationTask> soon
        = TaskGrouping::leasesExpiring(tasks, m_model.now(), expiringWindowSeconds);
    for (const CoordinationTask &task : soon) {
        // Uses the same clock value as the selection above, so the text agrees with the reason the
        // task is listed. A task without a figure would read as 0 seconds.
        const qint64 left = TaskGrouping::leaseSecondsLeft(task, m_model.now()).value_or(0);
        auto *button = new QPushButton(expiring);
        button->setFlat(true);
        button->setObjectName(QStringLiteral("expiringEntry"));
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(fleetEntry(task.title, TaskGrouping::leaseText(left), Tokens::ink,
                                     Tokens::danger, button));
        // A QPushButton sizes itself by its own text and icon and takes no account of a layout
        // placed inside it. Without this minimum the entry could be cut off.
        button->setMinimumHeight(inside->sizeHint().height());
        // The id is copied because `soon` is gone by the time of a click. The entry leads to the
        // same highlight and scroll as any other request for a task.
        connect(button, &QPushButton::clicked, this, [this, id = task.id] { focusTask(id); });
        expiring->layout()->addWidget(button);
    }
    if (soon.isEmpty())
        addEmpty(expiring, QStringLiteral("No leases expiring in the next minute."));

    QWidget *reclaims = fleetCard(QStringLiteral("Tasks auto-reclaimed"), fresh);
    reclaims->setObjectName(QStringLiteral("reclaimsCard"));
    // Counts from the list the event stream shows, so the figures cover just the events the model
    // holds at the moment.
    const auto counts = TaskGrouping::reclaimsByAgent(m_model.events());
    for (const auto &[agentId, count] : counts)
        reclaims->layout()->addWidget(
            fleetEntry(agentName(agentId, agents), QStringLiteral("↺%1").arg(count),
                       Tokens::inkSecondary, Tokens::inkTertiary, reclaims));
    if (counts.isEmpty())
        addEmpty(reclaims, QStringLiteral("No reclaims yet."));

    for (QWidget *card : {load, expiring, reclaims}) {
        // The three cards share one row and so one height; the stretch keeps the lines of a
        // shorter card at the top. The cast is needed because QLayout has no addStretch.
        static_cast<QVBoxLayout *>(card->layout())->addStretch(1);
        grid->addWidget(card, 1);
    }
    layout->addLayout(grid);
    replacePart(page, m_fleet, fresh);
}

// Makes one row per event in the order the model gives, or a single line when there are none.
void CoordinationView::rebuildEvents()
{
    auto *page = static_cast<QVBoxLayout *>(m_events->parentWidget()->layout());
    auto *fresh = new QWidget(m_events->parentWidget());
    fresh->setObjectName(QStringLiteral("eventStream"));
    auto *list = new QVBoxLayout(fresh);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    if (m_model.events().isEmpty()) {
        list->addWidget(new TWText(QStringLiteral("No events yet."), Tokens::typeBody,
                                   Tokens::inkTertiary, fresh));
    } else {
        // Fetched once before the loop and shared by all rows, which use them to put names and
        // titles to ids.
        const QList<CoordinationTask> tasks = m_model.allTasks();
        const QList<DiscussionAgent> agents = m_roster.agents();
        for (const CoordinationEvent &event : m_model.events())
            list->addWidget(new EventRow(event, tasks, agents, m_currentUserId, fresh));
    }
    replacePart(page, m_events, fresh);
}

// Runs when the model's clock changes. Cards are updated in place, so their buttons and open menus
// are left alone, and setNow returns early on a card whose lease status is the same.
void CoordinationView::tick()
{
    for (TaskRow *row : std::as_const(m_rows))
        row->setNow(m_model.now());
    rebuildFleet();
}

// Visits all cards so that the ring leaves the earlier one; at most one id is ringed. The id is
// stored even if no card has it now, and a board rebuilt before the timer ends will then ring that
// card.
void CoordinationView::highlight(const QString &taskId)
{
    m_highlighted = taskId;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setHighlighted(it.key() == taskId);
    clearHighlightLater();
}

// Waits in the same way as clearNoticeLater: the weak pointer and the token are taken before the
// wait, and the view is touched after it only if it still exists.
QCoro::Task<> CoordinationView::clearHighlightLater()
{
    QPointer<CoordinationView> self = this;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    co_await m_sleeper.sleep(highlightDuration, going);
    if (!self)
        co_return;
    // Whichever card is ringed now: a later focus's ring goes with an earlier timer.
    self->m_highlighted.reset();
    // Walks the cards of the present board, which may not be those that were there when the wait
    // began.
    for (TaskRow *row : std::as_const(self->m_rows))
        row->setHighlighted(false);
}

// Rings the card at once but scrolls only after control is back in the event loop. The card is
// looked up again then, since the board may have been rebuilt in between; if it is gone, nothing
// scrolls. With `this` as context, Qt drops the call if the view is destroyed first.
void CoordinationView::focusTask(const QString &taskId)
{
    highlight(taskId);
    // The scroll waits for the page to settle: the request often comes with a change above the
    // card (the notice that asked for it goes away).
    QMetaObject::invokeMethod(
        this,
        [this, taskId] {
            if (TaskRow *row = m_rows.value(taskId))
                scrollToCentre(row);
        },
        Qt::QueuedConnection);
}

// Finds the target by jumping there, then returns to the start and animates the way. With a
// viewport 800 high and a card of 200 the margin is (800 - 200) / 2 = 300 above and below. A card
// taller than the viewport would give a negative margin, so 0 is used.
void CoordinationView::scrollToCentre(QWidget *card)
{
    // Applies any layout change still waiting, so that the card's position and the page's height
    // are current before they are measured.
    widget()->layout()->activate();
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value();
    // Margins that fill the viewport around the card leave it exactly in the middle.
    ensureWidgetVisible(card, 0, qMax(0, (viewport()->height() - card->height()) / 2));
    // Read back from the bar and not computed, so it already respects the bar's range: a card near
    // the top or bottom of the page ends up as near the middle as the page allows.
    const int to = bar->value();
    // An earlier animation must not go on writing to the bar beside the new one. `from` was read
    // before, so the new movement starts where the old one had got to.
    if (m_scroll)
        m_scroll->stop();
    // On this return the bar already stands at its target, so with reduced motion the page simply
    // jumps there.
    if (from == to || reduceMotion(this))
        return;
    // Undoes the measuring jump; both moves happen within this call, before the next repaint.
    bar->setValue(from);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(Tokens::motionStandard.duration.count()));
    animation->setEasingCurve(Tokens::motionStandard.curve);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    m_scroll = animation;
    // The animation deletes itself when it ends, and also when a later scroll stops it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Called after each rebuild following a change of sections. A task not yet on the board stays
// pending, so a page opened before its data arrives can still reach it.
void CoordinationView::revealPendingTask()
{
    if (!m_pendingTaskId)
        return;
    if (!m_rows.contains(*m_pendingTaskId))
        return; // looked up again at the next change of the board
    // Takes the id out before acting on it, so that the task is revealed once even if the callback
    // below leads to another change of the board.
    const QString taskId = *std::exchange(m_pendingTaskId, std::nullopt);
    focusTask(taskId);
    m_onConsumePendingTask();
}

// Only stores what the page will need. Neither the model nor the view is made here, so a
// destination that is never shown costs little more than an empty widget.
CoordinationDestination::CoordinationDestination(ModelFactory makeModel,
                                                 std::optional<QString> pendingTaskId,
                                                 Required<void()> onConsumePendingTask,
                                                 std::optional<QString> currentUserId,
                                                 WorkspaceRosterStore &roster,
                                                 TallowinKit::Sleeper &sleeper,
                                                 ReportBugMenu &reports, QWidget *parent)
    : QWidget(parent)
    , m_makeModel(std::move(makeModel))
    , m_pendingTaskId(std::move(pendingTaskId))
    , m_onConsumePendingTask(std::move(onConsumePendingTask))
    , m_currentUserId(std::move(currentUserId))
    , m_roster(roster)
    , m_sleeper(sleeper)
    , m_reports(reports)
{
    setObjectName(QStringLiteral("coordinationDestination"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// C++ destroys the members before the QWidget base deletes its children. Left to that, the view
// would still hold its reference when the model was already gone.
CoordinationDestination::~CoordinationDestination()
{
    delete m_view; // before the model it observes
}

// The first show makes the model and then the view, which takes a reference to it; later shows
// find the model and keep both, so the page's state survives being hidden.
void CoordinationDestination::showEvent(QShowEvent *event)
{
    if (!m_model) {
        m_model = m_makeModel();
        // The pending id, callback and user id are passed as copies; the view then tracks its own
        // pending task.
        m_view = new CoordinationView(*m_model, m_pendingTaskId, m_onConsumePendingTask,
                                      m_currentUserId, m_roster, m_sleeper, m_reports, this);
        layout()->addWidget(m_view);
        m_view->show(); // made after this widget's children were shown
    }
    QWidget::showEvent(event);
}
