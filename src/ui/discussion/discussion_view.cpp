/*
 * Puts a conversation on screen: the feed, its banner and composer, and the pills, popovers and
 * sheets that stand over them. The screen controller holds the state; callbacks and clicks write
 * into its parts, and its signals and those of its model come back here, where refresh compares
 * that state with what is shown and rebuilds what differs. The order inside refresh matters,
 * because later steps read the thread, the feed page and the pill visibility that earlier ones
 * set. The overlays belong to no layout, so they are positioned by hand after a refresh, a resize,
 * a show and a change of the jump button. Popovers and sheets report their closing by clearing the
 * request in the controller that opened them.
 */
#include "ui/discussion/discussion_view.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "discussion/feed_labels.h"
#include "teams/persona_reading.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/feed_lead_rows.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/discussion/recipe_run_pill.h"
#include "ui/discussion/room_pulse_chip.h"
#include "ui/discussion/scope_views.h"
#include "ui/discussion/staffing_views.h"
#include "ui/discussion/transcript_skeleton.h"
#include "ui/discussion/waiting_questions_pill.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/next_paint.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"

#include "realtime/workspace_roster_store.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Indexes of the pages in m_feedArea. They hold because the constructor adds the pages in this
// same order and showError puts a new error page back at its index; the pills and the pulse chip
// also compare the current index with feedPageFeed.
constexpr int feedPageSkeleton = 0;
constexpr int feedPageError = 1;
constexpr int feedPageFeed = 2;
constexpr int feedPageEmptyObject = 3;
constexpr int feedPageEmptyConversation = 4;

TWEmptyState *screenEmptyState(const QString &symbol, const QString &title, const QString &message)
{
    TWEmptyState::Options options;
    options.systemImage = symbol;
    options.title = title;
    options.message = message;
    return new TWEmptyState(options);
}
// The pills and the jump button stand this far in from the feed's trailing and bottom edges,
// this far apart.
constexpr int overlayInset = 16;
constexpr int overlaySpacing = 8;
// The strip below the rows where the pulse chip stands: the chip 8 px above the feed's
// bottom, and 8 px between it and the rows.
constexpr int pulseStrip = 56;

QString staffingPillLabel(int count)
{
    // A count of 0 reads as the plural, which is never seen: refreshStaffing hides the pill at 0.
    return count == 1 ? QStringLiteral("Staffing plan waiting")
                      : QStringLiteral("Staffing plans waiting");
}

// A pill over the feed that the screen's event filter turns into a button.
WaitingQuestionsPill *screenPill(const QString &name, const QString &help,
                                 std::optional<QString> label, const TallowinKit::Clock &clock,
                                 QWidget *screen)
{
    // Starts at a count of 0 and hidden; refreshPills and refreshStaffing give it its count and
    // decide when it shows.
    auto *pill = new WaitingQuestionsPill(
        0, false, std::move(label), WaitingQuestionsPill::defaultEscalateAfter, clock, screen);
    pill->setObjectName(name);
    pill->setToolTip(help);
    pill->setCursor(Qt::PointingHandCursor);
    pill->installEventFilter(screen);
    pill->hide();
    return pill;
}

} // namespace

// Builds the widgets, then connects the signals, and starts the controller last. m_controller has
// to be initialised ahead of the composer and the pane, since their initialisers already read its
// sender and its model. The lambda given to LoadOlderRow captures this but runs later, on a
// request from the row.
DiscussionView::DiscussionView(DiscussionViewServices services,
                               std::unique_ptr<DiscussionScreenController> controller,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_controller(std::move(controller))
    , m_composer(std::make_unique<ComposerViewModel>(
          services.composer,
          [sender = &m_controller->sender()](const QList<ArtifactRef> &refs) {
              sender->sendDraft(refs);
          }))
    , m_stack(new QStackedLayout(this))
    , m_column(new QWidget)
    , m_feedArea(new QStackedWidget)
    , m_skeleton(
          new TranscriptSkeleton(4, QStringLiteral("Loading conversation"), services.shimmer))
    , m_error(new QWidget)
    , m_pane(new ConversationFeedPane(services.feed, m_controller->model()))
    , m_dmHeader(new DirectMessageHeader(&services.composer.recipeStore))
    , m_loadOlder(new LoadOlderRow([this] { loadOrSearchOlder(); }))
    , m_emptyObject(screenEmptyState(QStringLiteral("doc.text.below.ecg"),
                                     QStringLiteral("No discussion yet"), objectFeedEmptyText))
    , m_emptyConversation(screenEmptyState(QStringLiteral("bubble.left.and.bubble.right"),
                                           QStringLiteral("No messages yet"),
                                           conversationFeedEmptyText))
    , m_composerWidget(new ComposerWidget(*m_composer, services.composerWidget))
    , m_bannerSlot(new QVBoxLayout)
    , m_pill(screenPill(QStringLiteral("chat.decisionPill"),
                        QStringLiteral("Answer the questions waiting on you"), std::nullopt,
                        services.composer.clock, this))
    , m_staffingPill(screenPill(QStringLiteral("chat.staffingPill"),
                                QStringLiteral("Staff the board waiting on you"),
                                staffingPillLabel(1), services.composer.clock, this))
    , m_cadence(new QTimer(this))
{
    setObjectName(QStringLiteral("chat.screen"));
    // The order of these five calls is what gives the pages their index constants. The first error
    // page is an empty placeholder that showError swaps for a real one.
    m_feedArea->addWidget(m_skeleton);
    m_feedArea->addWidget(m_error);
    m_feedArea->addWidget(m_pane);
    m_feedArea->addWidget(m_emptyObject);
    m_feedArea->addWidget(m_emptyConversation);

    auto *hairline = new QFrame;
    hairline->setFixedHeight(1);
    // The line is the palette's Window colour filled over a frame 1 px high; without auto fill
    // nothing would paint it.
    hairline->setAutoFillBackground(true);
    QPalette line = hairline->palette();
    line.setColor(QPalette::Window, Tokens::hairline.resolve(this));
    hairline->setPalette(line);

    // The reply thread takes the column's place, composer included.
    m_stack->addWidget(m_column);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the feed all the height that the hairline and the compose block leave
    // over.
    column->addWidget(m_feedArea, 1);
    column->addWidget(hairline);
    // The scope banner and the composer, which the cards floating over the window keep clear of.
    auto *composeBlock = new QWidget;
    composeBlock->setObjectName(QStringLiteral("chat.compose"));
    KeepClear::mark(composeBlock);
    auto *composeColumn = new QVBoxLayout(composeBlock);
    composeColumn->setContentsMargins(0, 0, 0, 0);
    composeColumn->setSpacing(0);
    // The scope banner, 12 px in at the sides and 8 px below the hairline.
    m_bannerSlot->setContentsMargins(12, 8, 12, 0);
    // The slot stays empty until the first refreshBanner puts a banner in it.
    composeColumn->addLayout(m_bannerSlot);
    // The composer keeps 12 px around it.
    auto *composerBox = new QWidget;
    auto *composerMargins = new QVBoxLayout(composerBox);
    composerMargins->setContentsMargins(12, 12, 12, 12);
    composerMargins->addWidget(m_composerWidget);
    composeColumn->addWidget(composerBox);
    column->addWidget(composeBlock);

    // The pills' shared cadence: an ignored pill wiggles on its ticks.
    m_cadence->setInterval(WaitingQuestionsPill::cadence);
    // Both pills tick on one timer, so two ignored pills keep the same rhythm.
    connect(m_cadence, &QTimer::timeout, m_pill, &WaitingQuestionsPill::cadenceTick);
    connect(m_cadence, &QTimer::timeout, m_staffingPill, &WaitingQuestionsPill::cadenceTick);
    m_cadence->start();
    // The pills stand above the jump button while it shows.
    m_pane->feed()->jumpButton()->installEventFilter(this);
    // A room's pulse rides 8 px above the feed's bottom, in a strip the rows never scroll into.
    if (const std::optional<QString> &pulse = m_controller->inputs().pulseScope) {
        m_pulseChip = new RoomPulseChip(*pulse, m_controller->services().pulses, this);
        // Reserved just for a conversation with a pulse scope; otherwise the rows run down to the
        // feed's bottom.
        m_pane->feed()->setBottomStrip(pulseStrip);
        // placeOverlays is where the chip gets its position and is told whether the feed page
        // shows, so a change of pulse state goes through it again.
        connect(&m_controller->services().pulses, &RoomPulseRegistry::statesChanged, this,
                &DiscussionView::placeOverlays);
    }

    // Plain pointers into the controller's parts, captured by the callbacks below. They are valid
    // just as long as m_controller, so whatever holds such a callback must not call it once the
    // controller is gone.
    DiscussionScreenController *screen = m_controller.get();
    DiscussionViewModel &model = screen->model();
    ScreenPanels *panels = &screen->panels();
    ScreenTimeline *timeline = &screen->timeline();
    ScopeDraftCache *drafts = &screen->drafts();
    m_pane->onOpenObject = services.openObject;
    m_pane->objectScope = screen->inputs().mode.kind() == DiscussionMode::Kind::Object;
    // Both lead rows stay in the feed for good; refreshLeadRows shows or hides them as the scope
    // and the history require.
    m_pane->feed()->addLeadRow(m_dmHeader);
    m_pane->feed()->addLeadRow(m_loadOlder);
    // Older messages come in as the reader scrolls up to them, a page at a time.
    connect(m_pane->feed()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) {
                // Loading starts within half a viewport of the top: with a viewport 600 px high,
                // at a value of 300 or less. The followTail test matters for a short feed, whose
                // value is near 0 although the reader is at its end. The two loading tests keep a
                // run of scroll steps from asking again while a page is on its way, and with a
                // filter on, older messages are searched for from the row instead.
                DiscussionFeedView *feed = m_pane->feed();
                DiscussionViewModel &shown = m_controller->model();
                const int nearTop = feed->viewport()->height() / 2;
                if (value <= nearTop && !feed->follow().follow.followTail && shown.hasOlder()
                    && !shown.loadingOlder() && !shown.searchingOlder()
                    && !m_controller->timeline().filters().isActive())
                    loadOlder();
            });
    // This and onOpenThread just record a message in the panels. refreshInspector and
    // refreshThread compare that record with what is open and build or drop the window or the
    // thread.
    m_pane->onInspectScope
        = [panels](const DiscussionMessage &message) { panels->setInspectMessage(message); };
    DraftSender *sender = &screen->sender();
    m_pane->onResend
        = [sender](const DiscussionMessage &message) { sender->resendMessage(message); };
    m_pane->onOpenThread = [panels](const DiscussionMessage &root) { panels->setThreadRoot(root); };
    ScopeWakeNotes *notes = &screen->wakeNotes();
    m_pane->resolution = [notes](const QString &id) { return notes->resolutionCaption(id); };
    // Its typing rows keep to the agents this conversation lists, as its "@" list does.
    m_pane->roster = [screen] { return screen->roster(); };
    // One projection for the feed and the pills, drawn with the screen's filters.
    timeline->setNeighbours(
        feedNeighbours(m_controller->services().resumes, m_controller->services().hostedStamps));
    // The written return type keeps this a reference to the timeline's own snapshot; left to
    // deduction, the lambda would return a copy.
    m_pane->timeline
        = [timeline]() -> const DiscussionTimelineSnapshot & { return timeline->snapshot(); };
    m_pane->onFilters
        = [timeline](const DiscussionFilterState &filters) { timeline->setFilters(filters); };
    FeedProbeReadings *readings = &screen->readings();
    // The feed is drawn again on every change of an agent's live state; so is the header.
    m_pane->built = [this, readings](const DiscussionTimelineSnapshot &drawn,
                                     const DiscussionFilterState &filters, int rows) {
        // The pane can redraw without a full refresh, so the lead rows are brought up to date from
        // here as well.
        readings->readFeedContent(drawn, filters, rows);
        refreshLeadRows();
    };
    connect(screen, &DiscussionScreenController::wakeNotesChanged, m_pane,
            &ConversationFeedPane::refresh);
    DiscussionFeedView *feed = m_pane->feed();
    // Connected before the filter handler below. Qt calls slots in the order they were connected,
    // so the feed begins the new scope first and the pane takes over the new filters after it.
    connect(screen, &DiscussionScreenController::scopeChanged, feed,
            &DiscussionFeedView::beginScope);
    // A new scope starts unfiltered.
    connect(screen, &DiscussionScreenController::scopeChanged, m_pane,
            [this, timeline] { m_pane->setFilters(timeline->filters()); });
    DiscussionScopeLoader *loader = &screen->loader();
    // The loader hears whether the reader is at the tail on every change of the follow state, not
    // just when that one flag flips.
    connect(&feed->follow(), &DiscussionScrollFollowController::changed, loader,
            [loader, feed] { loader->followTailChanged(feed->follow().follow.followTail); });
    connect(feed, &DiscussionFeedView::sampled, screen,
            [readings, feed](double sentinel, double content, double viewport) {
                // The sizes come with the signal, while the follow state is read at the moment of
                // the sample, so the two describe the same position.
                readings->sampleScrollMetrics({sentinel, content}, viewport, feed->follow().follow);
            });
    // The parameters are taken by value because this is a coroutine: references to the caller's
    // temporaries could dangle once it is suspended.
    m_composer->setOnUpload([&model](QByteArray data, QString filename,
                                     QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
        const APIResult<ArtifactRef> ref = co_await model.uploadAttachment(
            std::move(data), std::move(filename), std::move(mime));
        // The composer learns that there is no attachment, but not why; the error in the result
        // ends here.
        if (!ref)
            co_return std::nullopt;
        co_return *ref;
    });
    ScopeAgentWork *work = &screen->work();
    m_composer->setOnStopWork(
        [work](const QList<DiscussionAgent> &agents) { work->stopWork(agents); });
    // One half of a loop between composer and draft: typed text goes into the draft cache, and the
    // cache's own changes come back through the next connection.
    connect(m_composer.get(), &ComposerViewModel::textChanged, drafts,
            [drafts](const QString &text) { drafts->setDraft(text); });
    // The comparison ends the loop. Typing "hi" sets the draft to "hi", and when the change
    // returns the texts are equal, so the composer is left alone; a draft set from elsewhere
    // differs and is written in.
    connect(drafts, &ScopeDraftCache::draftChanged, m_composer.get(), [this](const QString &draft) {
        if (m_composer->text() != draft)
            m_composer->setText(draft);
        // The draft also decides the caution on mentions, which refreshBanner reads from the same
        // cache.
        refresh();
    });
    connect(sender, &DraftSender::attachmentsReturned, m_composer.get(),
            &ComposerViewModel::restoreAttachments);
    // A failed post changes nothing but the banner's warning, so the full refresh is not needed.
    connect(sender, &DraftSender::failureChanged, this, &DiscussionView::refreshBanner);
    // refresh does not cover the roster, so handlers for changes that can affect both call
    // syncRoster as well.
    connect(screen, &DiscussionScreenController::stateChanged, this, [this] {
        syncRoster();
        refresh();
    });
    connect(&model, &DiscussionViewModel::phaseChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::eventsChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::agentsChanged, this, [this] {
        syncRoster();
        refresh();
    });
    // A team cast, switched or reseated changes who this conversation lists.
    const PersonaReading *recipes = &screen->services().recipes;
    // The list takes one element type, so a signal added here must have the same signature as the
    // others.
    for (const auto signal : {&PersonaReading::deployedTeamsChanged,
                              &PersonaReading::currentTeamIdChanged, &PersonaReading::seatsChanged})
        connect(recipes, signal, this, &DiscussionView::syncRoster);
    connect(&model, &DiscussionViewModel::rosterCoordinatorIdChanged, this,
            &DiscussionView::syncRoster);
    // Sets the flag on every change in either direction, so the composer leaves its sending state
    // when the model does.
    connect(&model, &DiscussionViewModel::sendingChanged, this,
            [this, &model] { m_composer->setSending(model.sending()); });
    connect(&model, &DiscussionViewModel::switchingScopeChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::hasOlderChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::loadingOlderChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::searchingOlderChanged, this, &DiscussionView::refresh);
    // An online agent busy here shows the feed (its typing row) instead of the empty text.
    const DiscussionScreenServices &live = screen->services();
    // These registries tell which agents are busy, and refreshFeedArea needs that to choose
    // between the feed and an empty page while there are no events.
    connect(&live.working, &AgentWorkingRegistry::changed, this, &DiscussionView::refreshFeedArea);
    connect(&live.thinking, &AgentThinkingRegistry::changed, this,
            &DiscussionView::refreshFeedArea);
    connect(&live.attention, &AgentAttentionRegistry::changed, this,
            &DiscussionView::refreshFeedArea);

    // From here on the order counts: everything is connected and the composer has its agents
    // before start runs, so signals raised by start already find their handlers.
    m_composer->setAttachmentScope(screen->inputs().mode.scopeId());
    syncRoster();
    screen->start();
    // A draft the cache already holds may not be announced by a signal, so it is copied over once
    // by hand.
    m_composer->setText(drafts->draft());
    // The first full pass, which picks the feed page, builds the banner and places the overlays
    // even if start raised no signal.
    refresh();
}

void DiscussionView::syncRoster()
{
    // The composer's own list serves as the record of the last roster. An equal roster changes
    // neither pane nor composer, which lets many signals share this slot.
    const QList<DiscussionAgent> roster = m_controller->roster();
    if (roster != m_composer->agents()) {
        // Drawn already: a team cast or reseated changes whose typing rows it shows.
        if (!m_composer->agents().isEmpty())
            m_pane->refresh();
        // On the first fill the list was still empty, so the pane was not refreshed above; on
        // later changes it was.
        m_composer->setAgents(roster);
    }
    // A reply thread offers the same agents to mention.
    if (m_thread)
        m_thread->setMentionRoster(roster);
}

// Members are destroyed after this body, and child widgets later still, in the base destructor.
// The widgets deleted here use the composer or the controller's parts, as in the popovers'
// destroyed handlers, which reset a request in the decisions queue, so they have to go while those
// objects exist. Deleting a null pointer does nothing, so none of them needs to be open.
DiscussionView::~DiscussionView()
{
    // The composer's widget reads its model until it is gone.
    delete m_composerWidget;
    delete m_popover;
    delete m_staffingPopover;
    delete m_sheet;
}

QWidget *DiscussionView::questionsPill() const
{
    return m_pill;
}

QWidget *DiscussionView::staffingPill() const
{
    return m_staffingPill;
}

StaffingPlansPopover *DiscussionView::staffingPopover() const
{
    return m_staffingPopover;
}

QDialog *DiscussionView::orchestrationSheet() const
{
    return m_sheet;
}

// Brings every part in line with the controller. refreshThread comes first because the pills, the
// steps and the overlays ask whether a thread is open; refreshFeedArea comes before the pills
// because they read the current page; placeOverlays follows the steps that show, hide or relabel
// what it places. Parts that are costly to build compare first and keep what is still right, so
// many signals can simply lead here.
void DiscussionView::refresh()
{
    refreshThread();
    refreshFeedArea();
    refreshLeadRows();
    refreshInspector();
    refreshPills();
    refreshStaffing();
    refreshSteps();
    placeOverlays();
    refreshBanner();
    refreshSheet();
}

// The room's Steps pill, built again only for another list.
void DiscussionView::refreshSteps()
{
    // The id of the shown list is kept on the pill as a property. The pill stays for the same id,
    // is replaced for another, and goes when nothing is followed or a reply thread covers the
    // feed.
    FollowedStepsReader &steps = m_controller->steps();
    const std::optional<WorkflowRecipe> followed = steps.followed();
    if (m_stepsPill && followed && m_stepsPill->property("recipe").toString() == followed->id
        && !m_thread)
        return;
    if (m_stepsPill) {
        // Its own stop button may have asked: it goes once the click is done.
        m_stepsPill->hide();
        m_stepsPill->deleteLater();
        m_stepsPill = nullptr;
    }
    if (!followed || m_thread)
        return;
    FollowedStepsReader *reader = &steps;
    m_stepsPill = new RecipeRunPill(
        *followed, [reader] { reader->stopFollowing(); }, this);
    m_stepsPill->setProperty("recipe", followed->id);
    // A child made after its parent is on screen stays hidden until it is shown. Its geometry
    // comes from placeOverlays, which refresh calls right after this.
    m_stepsPill->show();
}

// Keeps the open thread in step with the root message in the panels, by id. If A is open and the
// root becomes B, one call drops A's view and builds B's; if the root is A again, nothing happens;
// with no root the conversation column comes back.
void DiscussionView::refreshThread()
{
    ScreenPanels *panels = &m_controller->panels();
    const std::optional<DiscussionMessage> &root = panels->threadRoot();
    if (m_thread && (!root || m_thread->model().root().id != root->id)) {
        // Closed from its own back button: it goes once the click is done.
        m_stack->setCurrentWidget(m_column);
        // m_thread is cleared at once although the widget lives until the event loop runs again,
        // so the rest of this refresh already sees no open thread.
        m_thread->hide();
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    if (!root || m_thread)
        return;
    DiscussionScreenController *screen = m_controller.get();
    DiscussionViewModel &conversation = screen->model();
    const DiscussionScreenInputs &inputs = screen->inputs();
    // The model is built from what the conversation knows now. The last argument is the board's id
    // when there is one, and the room's otherwise.
    auto model = std::make_unique<DiscussionThreadViewModel>(
        m_services.thread.model, screen->workspaceId(), *root, conversation.currentUserId(),
        conversation.mentionableAgents(), inputs.boardID ? inputs.boardID : inputs.roomID);
    // Going back just clears the root; the view itself is removed by the next pass through here.
    m_thread = new DiscussionThreadView(m_services.thread.view, std::move(model),
                                        [panels] { panels->setThreadRoot(std::nullopt); });
    // syncRoster reaches only a thread that is already open, so a new one gets its roster here.
    m_thread->setMentionRoster(screen->roster());
    m_stack->addWidget(m_thread);
    m_stack->setCurrentWidget(m_thread);
}

void DiscussionView::refreshFeedArea()
{
    const DiscussionViewModel &model = m_controller->model();
    using Kind = DiscussionViewModel::Phase::Kind;
    // The feed is the default, so cases not named below keep the rows: loading again with events
    // present, for one. A failure wins even over events already there.
    int page = feedPageFeed;
    if (model.phase().kind == Kind::Failed) {
        page = feedPageError;
        showError(model.phase().message);
    } else if (model.phase().kind == Kind::Loading && model.events().isEmpty()) {
        page = feedPageSkeleton;
    } else if (model.phase().kind == Kind::Ready && model.events().isEmpty()
               && m_controller->work().busyOnlineAgents().isEmpty()) {
        // Reached when ready with no events and no busy online agent. With no events but one agent
        // busy, the page stays the feed.
        page = m_controller->inputs().mode.kind() == DiscussionMode::Kind::Object
            ? feedPageEmptyObject
            : feedPageEmptyConversation;
    }
    // Set after showError, which inserts and removes pages and could leave another one current.
    m_feedArea->setCurrentIndex(page);
    // The exchange is evaluated last, so the skeleton and the error page do not use up the flag.
    // The first feed or empty page sets it and has messagesDrawn emitted after the next paint;
    // later passes find it set.
    if (page != feedPageSkeleton && page != feedPageError && !std::exchange(m_messagesShown, true))
        onNextPaint(m_feedArea->currentWidget(), [this] { Q_EMIT messagesDrawn(); });

    // While the scope switches the old rows dim and take no input.
    const bool switching = model.switchingScope();
    m_pane->setEnabled(!switching);
    // The effect itself is the record of being dimmed: it is created once per switch, and setting
    // a null effect makes Qt delete it.
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(m_pane->graphicsEffect());
    if (switching && !dim) {
        dim = new QGraphicsOpacityEffect(m_pane);
        dim->setOpacity(0.45);
        m_pane->setGraphicsEffect(dim);
    } else if (!switching && dim) {
        m_pane->setGraphicsEffect(nullptr);
    }
}

void DiscussionView::refreshLeadRows()
{
    DiscussionViewModel &model = m_controller->model();
    const DiscussionScreenScope &scope = m_controller->scope();
    const bool directMessage = scope.isDirectMessage();
    if (directMessage) {
        // Read once, so the presence and the header are worked out for the same moment.
        const QDateTime now = m_services.composer.clock.now();
        DirectMessageHeaderInfo info = DirectMessageHeaderInfo::of(
            scope.dmCounterpart(),
            WorkspaceRosterStore::displayName(m_controller->inputs().coordinatorAgentId,
                                              model.agents()));
        // The counterpart's one state, as its participant row reads it.
        if (info.agentId)
            info.presence = livePresence(
                info.presence,
                m_pane->liveStates().state(*info.agentId, info.presence.isOnline, now));
        m_dmHeader->setInfo(info, now);
    }
    m_dmHeader->setVisible(directMessage);
    // Takes both older history and at least one visible event; a feed with no visible rows shows
    // no such row above them.
    m_loadOlder->setVisible(model.hasOlder()
                            && !m_controller->timeline().snapshot().visibleEvents.isEmpty());
    // Narrowed by a filter, the way back searches for older matches.
    m_loadOlder->setTitle(m_controller->timeline().filters().isActive() ? searchOlderTitle
                                                                        : LoadOlderRow::title);
    // Loading a page and searching for matches share this row, so either one shows it as busy.
    m_loadOlder->setLoading(model.loadingOlder() || model.searchingOlder());
}

// The scope inspector of the message the controller holds, as a sheet over this screen's window.
void DiscussionView::refreshInspector()
{
    ScreenPanels *panels = &m_controller->panels();
    const std::optional<DiscussionMessage> &message = panels->inspectMessage();
    // The dialog carries the id of its message. Another id, or no message, closes it; the same id
    // leaves it open through any number of refreshes.
    if (m_inspector && (!message || m_inspector->property("messageId") != message->id)) {
        // Disconnected before closing, because finished would otherwise run the close callback and
        // clear the message that was just asked for. The dialog then deletes itself through
        // WA_DeleteOnClose.
        m_inspector->disconnect(this);
        m_inspector->close();
        m_inspector = nullptr;
    }
    if (!message || m_inspector)
        return;
    const ScreenPanels::ScopeInspection inspection = panels->scopeInspection(*message);
    // Used twice: by the inspector's content and by finished, so closing the dialog with Escape
    // clears the message too.
    const auto close = [panels] { panels->setInspectMessage(std::nullopt); };
    m_inspector = new QDialog(this);
    m_inspector->setObjectName(QStringLiteral("chat.scopeInspector"));
    m_inspector->setWindowTitle(QStringLiteral("Scope Inspector"));
    m_inspector->setProperty("messageId", message->id);
    m_inspector->setWindowFlag(Qt::Sheet);
    m_inspector->setWindowModality(Qt::WindowModal);
    m_inspector->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(m_inspector);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ThreadScopeInspector(*message, inspection.parentScopeId,
                                               inspection.parentFound, inspection.currentScopeId,
                                               inspection.currentScopeName, close));
    connect(m_inspector, &QDialog::finished, this, close);
    m_inspector->show();
}

void DiscussionView::loadOrSearchOlder()
{
    // The same test picks the row's title in refreshLeadRows, so the row does what it says.
    if (m_controller->timeline().filters().isActive())
        m_pane->searchOlder();
    else
        loadOlder();
}

// Callers drop the returned task; a QCoro task starts at once and runs on without its handle.
QCoro::Task<> DiscussionView::loadOlder()
{
    // The reader stays on the row that was at the top.
    DiscussionFeedView *feed = m_pane->feed();
    // Done before the wait, so the place is held while the page is being fetched.
    feed->follow().holdPlace();
    // The feed may be destroyed during the wait, so it is checked before use. Nothing after the
    // wait may touch this either, since the view can be gone as well.
    QPointer<DiscussionFeedView> alive(feed);
    const std::optional<QString> anchor = co_await m_controller->model().loadOlder();
    // Without an anchor there is no row to return to, and the scroll position is left as it is.
    if (anchor && alive)
        alive->scrollRowToTop(*anchor);
}

// The error block carries the failure's own text, so a new failure builds it again.
void DiscussionView::showError(const QString &message)
{
    // The name check matters for the first failure: the placeholder has no such name, so even an
    // empty message, equal to the initial text, builds a real error block.
    if (message == m_errorText && m_error->objectName() == QLatin1String("chat.error"))
        return;
    m_errorText = message;
    auto *error = new TWErrorState(errorTitle, message, QStringLiteral("Refresh"),
                                   [this] { m_controller->loader().reload(); });
    error->setObjectName(QStringLiteral("chat.error"));
    // The new block goes in at the error index and pushes the old one up by one; removing the old
    // one brings the feed and the empty pages back to their indexes.
    m_feedArea->insertWidget(feedPageError, error);
    m_feedArea->removeWidget(m_error);
    m_error->deleteLater();
    m_error = error;
}

void DiscussionView::refreshPills()
{
    DecisionsAndStaffingQueue &decisions = m_controller->decisions();
    const DiscussionDecisions::DecisionQueue queue = decisions.decisionQueue();
    const int count = int(queue.count());
    m_pill->setCount(count);
    // Tells the pill whether its popover is asked for, which is apart from whether the pill is
    // visible.
    m_pill->setShowing(decisions.questionsRequested() && count > 0);
    m_pill->setAccessibleName(questionsWaitingText(count));
    m_pill->setVisible(count > 0 && m_feedArea->currentIndex() == feedPageFeed && !m_thread);
    // With the last question gone the request is withdrawn; left standing, it would mark the pill
    // as open when a later question arrives.
    if (count == 0 && decisions.questionsRequested())
        decisions.setQuestionsRequested(false);
    // Depends on the page alone, so it also runs with an empty queue or behind an open reply
    // thread, where the pill is hidden.
    if (m_feedArea->currentIndex() == feedPageFeed)
        decisions.publishOpenQuestion(queue);
    // An open popover follows the queue: it takes the new list in place, and closes when the
    // request is withdrawn or nothing is left to answer.
    if (m_popover) {
        if (!decisions.questionsRequested() || count == 0)
            m_popover->close();
        else
            m_popover->setQueue(queue);
    }
}

// Works as refreshPills does, except that its label depends on the count and that a changed list
// of plans builds the popover anew instead of updating it.
void DiscussionView::refreshStaffing()
{
    DecisionsAndStaffingQueue &decisions = m_controller->decisions();
    const QList<ParsedStaffingPlan> plans = decisions.pendingStaffingPlans();
    const int count = int(plans.size());
    m_staffingPill->setLabel(staffingPillLabel(count));
    m_staffingPill->setCount(count);
    m_staffingPill->setShowing(decisions.staffingRequested() && count > 0);
    m_staffingPill->setAccessibleName(staffingWaitingLabel(count));
    m_staffingPill->setVisible(count > 0 && m_feedArea->currentIndex() == feedPageFeed
                               && !m_thread);
    if (count == 0 && decisions.staffingRequested())
        decisions.setStaffingRequested(false);
    if (!m_staffingPopover)
        return;
    // m_shownPlans is what the open popover was built from, so a refresh with equal plans leaves
    // it, and whatever is being chosen in it, alone.
    if (!decisions.staffingRequested() || count == 0)
        m_staffingPopover->close();
    else if (plans != m_shownPlans)
        showStaffingPopover();
}

// The scope banner is built again only when what it says changed.
void DiscussionView::refreshBanner()
{
    const DiscussionScreenScope &scope = m_controller->scope();
    // A post that failed says so over the text it left; else the Lobby's caution on mentions.
    std::optional<QString> warning = m_controller->sender().failure();
    // A failed post hides the caution on mentions until the failure is cleared.
    if (!warning)
        warning = m_controller->drafts().generalMentionWarning();
    auto shows = std::make_tuple(scope.name(), scope.coordinatorAgent(), warning);
    // m_bannerShows is empty before the first banner, and an empty optional equals no value, so
    // the first call gets past this.
    if (m_bannerShows == shows)
        return;
    // A mention typed or sent only brings the caution in or out.
    const bool sameScope = m_bannerShows && std::get<0>(*m_bannerShows) == std::get<0>(shows)
        && std::get<1>(*m_bannerShows) == std::get<1>(shows);
    // Stored after sameScope is worked out, since that compares with the old values. If name and
    // coordinator match and only the warning went from none to a text, the existing banner takes
    // the new warning and nothing is rebuilt.
    m_bannerShows = shows;
    if (m_banner && sameScope) {
        m_banner->setWarning(std::get<2>(shows));
        return;
    }
    std::optional<std::function<void()>> applyTemplate;
    std::optional<std::function<void()>> showDecisions;
    ScreenPanels *panels = &m_controller->panels();
    // An empty optional means the banner gets no such action: templates are offered for an
    // orchestrated discussion, decisions in every scope.
    if (scope.orchestratedDiscussionId())
        applyTemplate
            = [panels] { panels->setOpenSheet(ScreenPanels::OrchestrationSheet::Templates); };
    showDecisions = [panels] { panels->setOpenSheet(ScreenPanels::OrchestrationSheet::Decisions); };
    auto *banner = new ScopeLensBanner(std::get<0>(shows), std::get<1>(shows), std::get<2>(shows),
                                       std::move(applyTemplate), std::move(showDecisions));
    if (m_banner) {
        // The item the old banner sat in comes back to us to free.
        delete m_bannerSlot->replaceWidget(m_banner, banner);
        // The old banner is freed later rather than here, as this may run from a click inside it.
        m_banner->deleteLater();
    } else {
        m_bannerSlot->addWidget(banner);
    }
    m_banner = banner;
}

// The sheet the controller asks for, over this screen's window.
void DiscussionView::refreshSheet()
{
    ScreenPanels *panels = &m_controller->panels();
    const std::optional<ScreenPanels::OrchestrationSheet> wanted = panels->openSheet();
    // The wanted sheet as a number, or nothing for no sheet, in the form m_shownSheet keeps.
    const std::optional<int> raw = wanted ? std::optional<int>(int(*wanted)) : std::nullopt;
    if (raw == m_shownSheet)
        return;
    // Recorded before anything is closed or opened, so a refresh set off in between returns above
    // instead of doing the work twice.
    m_shownSheet = raw;
    if (m_sheet) {
        // As with the inspector, the old sheet's finished must not reach the close callback, which
        // would withdraw the sheet now wanted.
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
        m_sheet.clear();
    }
    if (!wanted)
        return;
    const DiscussionScreenScope &scope = m_controller->scope();
    const auto close = [panels] { panels->setOpenSheet(std::nullopt); };
    const std::optional<QString> discussionId = scope.orchestratedDiscussionId();
    if (*wanted == ScreenPanels::OrchestrationSheet::Decisions) {
        m_sheet = new DecisionsView(m_services.orchestration, scope.workspaceId(), discussionId,
                                    scope.name(), close, m_services.shimmer, this);
    } else if (discussionId) {
        m_sheet = new DispatchTemplatesView(
            m_services.orchestration, scope.workspaceId(), *discussionId,
            scope.inputs().discussionName.value_or(QStringLiteral("this thread")),
            [panels] { panels->templateApplied(); }, close, m_services.shimmer, this);
    } else {
        // Templates apply to a discussion only; elsewhere the sheet has nothing to show.
        return;
    }
    // Flags and modality are set before show, as Qt applies them when the window appears.
    m_sheet->setWindowFlag(Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Covers each way the dialog can finish, so the controller's request does not outlast the
    // sheet.
    connect(m_sheet, &QDialog::finished, this, close);
    m_sheet->show();
}

// The staffing pill, then the questions pill, then the jump button, trailing-aligned at the
// bottom of the feed; the Steps pill centred 8 px below its top.
void DiscussionView::placeOverlays()
{
    const QRect feed = m_feedArea->geometry();
    if (m_pulseChip) {
        // With a feed area 600 px wide and 500 high at the top left, the chip gets the point (300,
        // 492) and the bottom edge 500. It is told to show on the feed page with no thread open.
        m_pulseChip->place(
            QPoint(feed.x() + feed.width() / 2, feed.y() + feed.height() - overlaySpacing),
            feed.y() + feed.height(), m_feedArea->currentIndex() == feedPageFeed && !m_thread);
        // Raised because it is a sibling of the column and would otherwise be covered by whatever
        // was stacked later; the pills are raised for the same reason.
        m_pulseChip->raise();
    }
    // In a strip of its own over the rows, below the feed's toolbar: the first row shown stands
    // under it, never behind it.
    m_pane->feed()->setTopStrip(m_stepsPill ? m_stepsPill->sizeHint().height() + 2 * overlaySpacing
                                            : 0);
    if (m_stepsPill) {
        const QSize hint = m_stepsPill->sizeHint();
        // Measured from the feed view rather than m_feedArea, whose top lies above the toolbar.
        const int top = m_pane->feed()->mapTo(this, QPoint(0, 0)).y();
        m_stepsPill->setGeometry(feed.x() + (feed.width() - hint.width()) / 2, top + overlaySpacing,
                                 hint.width(), hint.height());
        m_stepsPill->raise();
    }
    // In line with the jump button, inside the feed's scrolling viewport.
    const QWidget *viewport = m_pane->feed()->viewport();
    // The viewport's bottom right corner in this widget's coordinates. The viewport leaves out the
    // scroll bar, so the pills do not cover it.
    const QPoint corner = viewport->mapTo(this, QPoint(viewport->width(), viewport->height()));
    const int trailing = corner.x() - overlayInset;
    int bottom = corner.y() - overlayInset;
    const QPushButton *jump = m_pane->feed()->jumpButton();
    // The jump button takes the lowest place; hidden, it takes no room. The event filter calls
    // here again when it shows or hides.
    if (jump->isVisible())
        bottom -= jump->height() + overlaySpacing;
    // The capsules line up; their glow spills around them.
    const int glow = WaitingQuestionsPill::glowInset;
    // isHidden rather than isVisible: before the screen itself is shown no pill is visible, but
    // one that is meant to show still gets its place.
    for (WaitingQuestionsPill *pill : {m_pill, m_staffingPill}) {
        if (pill->isHidden())
            continue;
        const QSize hint = pill->sizeHint();
        // The hint includes the glow, so the pill is pushed out by it to set the capsule on the
        // lines. Say the hint is 40 high, the glow 6 and bottom 500: the pill runs from 466 to
        // 506, its capsule from 472 to 500. The next bottom is 500 - (40 - 12 + 8) = 464, which is
        // 8 px above the capsule.
        pill->setGeometry(trailing - hint.width() + glow, bottom - hint.height() + glow,
                          hint.width(), hint.height());
        pill->raise();
        bottom -= hint.height() - 2 * glow + overlaySpacing;
    }
}

void DiscussionView::openQuestions()
{
    // A click on the pill with the popover open closes it, so the pill works as a toggle.
    if (m_popover) {
        m_popover->close();
        return;
    }
    DecisionsAndStaffingQueue *decisions = &m_controller->decisions();
    // Set before the popover exists, because refreshPills closes a popover it finds without a
    // request.
    decisions->setQuestionsRequested(true);
    // The callbacks capture the queue and not this view, so the popover talks to the controller's
    // part directly.
    DecisionQuestionsPopover::Callbacks callbacks {
        .onChoose =
            [decisions](ParsedDecisionRequest request, DecisionOption option) {
                return decisions->answerDecision(std::move(request), std::move(option));
            },
        .onWriteInstead
        = [decisions](
              ParsedDecisionRequest request) { decisions->writeInsteadOfAnswering(request); },
        .onSkip = [decisions](ParsedDecisionRequest request) { decisions->skipQuestion(request); },
        .onClose = [decisions] { decisions->setQuestionsRequested(false); },
        .permissionFor
        = [decisions](
              const ParsedDecisionRequest &request) { return decisions->permissionFor(request); }};
    m_popover = new DecisionQuestionsPopover(decisions->decisionQueue(), std::move(callbacks),
                                             m_services.roster, this);
    m_popover->setWindowFlags(Qt::Popup);
    // Closing deletes the popover, and that deletion is what runs the handler below and withdraws
    // the request.
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    // A widget says it is destroyed while it is still ours to point at, but no longer a
    // popover: let go of it before the refresh this sets off reads it.
    connect(m_popover, &QObject::destroyed, decisions, [this, decisions] {
        m_popover.clear();
        decisions->setQuestionsRequested(false);
    });
    // Sized first, since its place above the pill depends on how tall it is.
    m_popover->adjustSize();
    WindowPlacement::placePopover(m_popover, m_pill, overlaySpacing,
                                  WindowPlacement::Side::AboveTrailing);
    m_popover->show();
}

void DiscussionView::openStaffing()
{
    if (m_staffingPopover) {
        m_staffingPopover->close();
        return;
    }
    // The request comes first here too: refreshStaffing closes a popover that nobody asked for.
    m_controller->decisions().setStaffingRequested(true);
    showStaffingPopover();
}

// Serves both the first opening and a change of plans while open, when the old popover is replaced
// by one with the new list.
void DiscussionView::showStaffingPopover()
{
    if (m_staffingPopover) {
        // The old popover is destroyed after the new one is in place. Still connected, its handler
        // would clear the pointer to the new popover and withdraw the request.
        m_staffingPopover->disconnect(this);
        m_staffingPopover->close();
    }
    DecisionsAndStaffingQueue *decisions = &m_controller->decisions();
    // Kept for refreshStaffing, which compares it with the pending plans to tell whether this
    // popover is out of date.
    m_shownPlans = decisions->pendingStaffingPlans();
    const PersonaReading &recipes = decisions->recipes();
    m_staffingPopover = new StaffingPlansPopover(
        m_shownPlans, decisions->staffingCandidatesByPlan(), m_controller->model().agents(),
        [decisions](ParsedStaffingPlan plan, QList<StaffingAssignment> assignments) {
            return decisions->confirmStaffing(std::move(plan), std::move(assignments));
        },
        [decisions](ParsedStaffingPlan plan) {
            return decisions->dismissStaffing(std::move(plan));
        },
        [decisions] { decisions->setStaffingRequested(false); }, m_services.roster, recipes, this);
    m_staffingPopover->setWindowFlags(Qt::Popup);
    m_staffingPopover->setAttribute(Qt::WA_DeleteOnClose);
    StaffingPlansPopover *shown = m_staffingPopover;
    // Runs however the popover goes away, a click outside it included, so the pointer and the
    // request are reset together.
    connect(shown, &QObject::destroyed, this, [this, decisions] {
        m_staffingPopover.clear();
        decisions->setStaffingRequested(false);
    });
    shown->adjustSize();
    WindowPlacement::placePopover(shown, m_staffingPill, overlaySpacing,
                                  WindowPlacement::Side::AboveTrailing);
    shown->show();
}

void DiscussionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlays are placed from the sizes of the feed and its viewport, and no layout moves
    // them along.
    placeOverlays();
}

void DiscussionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paired with disappeared in hideEvent, so the composer knows when it is on screen.
    m_composer->appeared();
    placeOverlays();
}

void DiscussionView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_composer->disappeared();
}

bool DiscussionView::eventFilter(QObject *watched, QEvent *event)
{
    // The cast depends on the type test before it: && stops there for events of other kinds. The
    // release of the left button counts as the click, not the press.
    const bool click = event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (watched == m_pill && click) {
        openQuestions();
        // Returning true ends the event here, so the pill does not see the release itself.
        return true;
    }
    if (watched == m_staffingPill && click) {
        openStaffing();
        return true;
    }
    // Watched without being consumed: the button still handles its own show and hide, and the
    // pills move up or down around it.
    if (watched == m_pane->feed()->jumpButton()
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}
