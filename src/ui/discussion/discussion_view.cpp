#include "ui/discussion/discussion_view.h"

#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/feed_lead_rows.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/scope_views.h"
#include "ui/discussion/transcript_skeleton.h"
#include "ui/discussion/waiting_questions_pill.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include "realtime/workspace_roster_store.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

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
// Room the pill keeps above the composer.
constexpr int pillBottomGap = 12;

} // namespace

DiscussionView::DiscussionView(DiscussionViewServices services,
                               std::unique_ptr<DiscussionScreenController> controller,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_controller(std::move(controller))
    , m_composer(std::make_unique<ComposerViewModel>(services.composer))
    , m_stack(new QStackedLayout(this))
    , m_column(new QWidget)
    , m_feedArea(new QStackedWidget)
    , m_skeleton(
          new TranscriptSkeleton(4, QStringLiteral("Loading conversation"), services.shimmer))
    , m_error(new QWidget)
    , m_pane(new ConversationFeedPane(services.feed, m_controller->model()))
    , m_dmHeader(new DirectMessageHeader(services.composer.recipeStore))
    , m_loadOlder(new LoadOlderRow([this] { loadOlder(); }))
    , m_emptyObject(screenEmptyState(
          QStringLiteral("doc.text.below.ecg"), QStringLiteral("No discussion yet"),
          QStringLiteral("Messages and agent activity about this object will appear here.")))
    , m_emptyConversation(screenEmptyState(
          QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("No messages yet"),
          QStringLiteral("Start the conversation, or run /twx handoff from an agent.")))
    , m_composerWidget(new ComposerWidget(*m_composer, services.composerWidget))
    , m_warning(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
    , m_pill(new WaitingQuestionsPill(0, false, std::nullopt,
                                      WaitingQuestionsPill::defaultEscalateAfter,
                                      services.composer.clock, this))
{
    setObjectName(QStringLiteral("chat.screen"));
    m_feedArea->addWidget(m_skeleton);
    m_feedArea->addWidget(m_error);
    m_feedArea->addWidget(m_pane);
    m_feedArea->addWidget(m_emptyObject);
    m_feedArea->addWidget(m_emptyConversation);

    auto *hairline = new QFrame;
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette line = hairline->palette();
    line.setColor(QPalette::Window, Tokens::hairline.resolve(this));
    hairline->setPalette(line);

    // The reply thread takes the column's place, composer included.
    m_stack->addWidget(m_column);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_feedArea, 1);
    column->addWidget(hairline);
    m_warning->setContentsMargins(16, 6, 16, 0);
    column->addWidget(m_warning);
    // The composer keeps 12 px around it.
    auto *composerBox = new QWidget;
    auto *composerMargins = new QVBoxLayout(composerBox);
    composerMargins->setContentsMargins(12, 12, 12, 12);
    composerMargins->addWidget(m_composerWidget);
    column->addWidget(composerBox);

    m_pill->setObjectName(QStringLiteral("chat.decisionPill"));
    m_pill->setToolTip(QStringLiteral("Answer the questions waiting on you"));
    m_pill->setCursor(Qt::PointingHandCursor);
    m_pill->installEventFilter(this);
    m_pill->hide();

    DiscussionScreenController *screen = m_controller.get();
    DiscussionViewModel &model = screen->model();
    m_pane->onOpenObject = {};
    m_pane->objectScope = screen->inputs().mode.kind() == DiscussionMode::Kind::Object;
    m_pane->feed()->addLeadRow(m_dmHeader);
    m_pane->feed()->addLeadRow(m_loadOlder);
    m_pane->onInspectScope
        = [screen](const DiscussionMessage &message) { screen->setInspectMessage(message); };
    m_pane->onResend
        = [screen](const DiscussionMessage &message) { screen->resendMessage(message); };
    if (services.thread)
        m_pane->onOpenThread
            = [screen](const DiscussionMessage &root) { screen->setThreadRoot(root); };
    m_composer->setOnSend([screen](const QList<ArtifactRef> &refs) { screen->sendDraft(refs); });
    m_composer->setOnUpload([&model](QByteArray data, QString filename,
                                     QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
        const APIResult<ArtifactRef> ref = co_await model.uploadAttachment(
            std::move(data), std::move(filename), std::move(mime));
        if (!ref)
            co_return std::nullopt;
        co_return *ref;
    });
    m_composer->setOnStopWork(
        [screen](const QList<DiscussionAgent> &agents) { screen->stopWork(agents); });
    connect(m_composer.get(), &ComposerViewModel::textChanged, screen,
            [screen](const QString &text) { screen->setDraft(text); });
    connect(screen, &DiscussionScreenController::draftChanged, m_composer.get(),
            [this](const QString &draft) {
                if (m_composer->text() != draft)
                    m_composer->setText(draft);
                refresh();
            });
    connect(screen, &DiscussionScreenController::attachmentsReturned, m_composer.get(),
            &ComposerViewModel::restoreAttachments);
    connect(screen, &DiscussionScreenController::stateChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::phaseChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::eventsChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::agentsChanged, this, [this, &model] {
        m_composer->setAgents(model.agents());
        refresh();
    });
    connect(&model, &DiscussionViewModel::sendingChanged, this,
            [this, &model] { m_composer->setSending(model.sending()); });
    connect(&model, &DiscussionViewModel::switchingScopeChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::hasOlderChanged, this, &DiscussionView::refresh);
    connect(&model, &DiscussionViewModel::loadingOlderChanged, this, &DiscussionView::refresh);

    m_composer->setAttachmentScope(screen->inputs().mode.scopeId());
    m_composer->setAgents(model.agents());
    screen->start();
    m_composer->setText(screen->draft());
    refresh();
}

DiscussionView::~DiscussionView()
{
    // The composer's widget reads its model until it is gone.
    delete m_composerWidget;
    delete m_popover;
}

QWidget *DiscussionView::questionsPill() const
{
    return m_pill;
}

void DiscussionView::refresh()
{
    refreshThread();
    refreshFeedArea();
    refreshLeadRows();
    refreshInspector();
    refreshPills();
    const std::optional<QString> warning = m_controller->generalMentionWarning();
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
}

void DiscussionView::refreshThread()
{
    const std::optional<DiscussionMessage> &root = m_controller->threadRoot();
    if (m_thread && (!root || m_thread->model().root().id != root->id)) {
        // Closed from its own back button: it goes once the click is done.
        m_stack->setCurrentWidget(m_column);
        m_thread->hide();
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    if (!root || m_thread || !m_services.thread)
        return;
    DiscussionScreenController *screen = m_controller.get();
    DiscussionViewModel &conversation = screen->model();
    const DiscussionScreenInputs &inputs = screen->inputs();
    auto model = std::make_unique<DiscussionThreadViewModel>(
        m_services.thread->model, screen->workspaceId(), *root, conversation.currentUserId(),
        conversation.mentionableAgents(), inputs.boardID ? inputs.boardID : inputs.roomID);
    m_thread = new DiscussionThreadView(m_services.thread->view, std::move(model),
                                        [screen] { screen->setThreadRoot(std::nullopt); });
    m_stack->addWidget(m_thread);
    m_stack->setCurrentWidget(m_thread);
}

void DiscussionView::refreshFeedArea()
{
    const DiscussionViewModel &model = m_controller->model();
    using Kind = DiscussionViewModel::Phase::Kind;
    int page = feedPageFeed;
    if (model.phase().kind == Kind::Failed) {
        page = feedPageError;
        showError(model.phase().message);
    } else if (model.phase().kind == Kind::Loading && model.events().isEmpty()) {
        page = feedPageSkeleton;
    } else if (model.phase().kind == Kind::Ready && model.events().isEmpty()) {
        page = m_controller->inputs().mode.kind() == DiscussionMode::Kind::Object
            ? feedPageEmptyObject
            : feedPageEmptyConversation;
    }
    m_feedArea->setCurrentIndex(page);

    // While the scope switches the old rows dim and take no input.
    const bool switching = model.switchingScope();
    m_pane->setEnabled(!switching);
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
    const bool directMessage = m_controller->isDirectMessage();
    if (directMessage)
        m_dmHeader->setInfo(DirectMessageHeaderInfo::of(
                                m_controller->dmCounterpart(),
                                WorkspaceRosterStore::displayName(
                                    m_controller->inputs().coordinatorAgentId, model.agents())),
                            m_services.composer.clock.now());
    m_dmHeader->setVisible(directMessage);
    m_loadOlder->setVisible(model.hasOlder() && !m_controller->timeline().visibleEvents.isEmpty());
    m_loadOlder->setLoading(model.loadingOlder());
}

// The scope inspector of the message the controller holds, as a sheet over this screen's window.
void DiscussionView::refreshInspector()
{
    const std::optional<DiscussionMessage> &message = m_controller->inspectMessage();
    if (m_inspector && (!message || m_inspector->property("messageId") != message->id)) {
        m_inspector->disconnect(this);
        m_inspector->close();
        m_inspector = nullptr;
    }
    if (!message || m_inspector)
        return;
    DiscussionScreenController *screen = m_controller.get();
    const DiscussionScreenController::ScopeInspection inspection
        = screen->scopeInspection(*message);
    const auto close = [screen] { screen->setInspectMessage(std::nullopt); };
    m_inspector = new QDialog(this);
    m_inspector->setObjectName(QStringLiteral("chat.scopeInspector"));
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

QCoro::Task<> DiscussionView::loadOlder()
{
    // The reader stays on the row that was at the top.
    DiscussionFeedView *feed = m_pane->feed();
    feed->follow().holdPlace();
    QPointer<DiscussionFeedView> alive(feed);
    const std::optional<QString> anchor = co_await m_controller->model().loadOlder();
    if (anchor && alive)
        alive->scrollRowToTop(*anchor);
}

// The error block carries the failure's own text, so a new failure builds it again.
void DiscussionView::showError(const QString &message)
{
    if (message == m_errorText && m_error->objectName() == QLatin1String("chat.error"))
        return;
    m_errorText = message;
    auto *error = new TWErrorState(errorTitle, message, QStringLiteral("Refresh"),
                                   [this] { m_controller->reloadScope(); });
    error->setObjectName(QStringLiteral("chat.error"));
    m_feedArea->insertWidget(feedPageError, error);
    m_feedArea->removeWidget(m_error);
    m_error->deleteLater();
    m_error = error;
}

void DiscussionView::refreshPills()
{
    const DiscussionDecisions::DecisionQueue queue = m_controller->decisionQueue();
    const int count = int(queue.count());
    m_pill->setCount(count);
    m_pill->setShowing(m_controller->questionsRequested() && count > 0);
    m_pill->setAccessibleName(questionsWaitingText(count));
    m_pill->setVisible(count > 0 && m_feedArea->currentIndex() == feedPageFeed && !m_thread);
    if (count == 0 && m_controller->questionsRequested())
        m_controller->setQuestionsRequested(false);
    if (m_popover) {
        if (!m_controller->questionsRequested() || count == 0)
            m_popover->close();
        else
            m_popover->setQueue(queue);
    }
    placeOverlays();
}

void DiscussionView::placeOverlays()
{
    const QSize hint = m_pill->sizeHint();
    const int bottom = m_feedArea->geometry().bottom() - pillBottomGap;
    m_pill->setGeometry((width() - hint.width()) / 2, bottom - hint.height(), hint.width(),
                        hint.height());
    m_pill->raise();
}

void DiscussionView::openQuestions()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    m_controller->setQuestionsRequested(true);
    DiscussionScreenController *screen = m_controller.get();
    DecisionQuestionsPopover::Callbacks callbacks;
    callbacks.onChoose = [screen](ParsedDecisionRequest request, DecisionOption option) {
        return screen->answerDecision(std::move(request), std::move(option));
    };
    callbacks.onWriteInstead
        = [screen](ParsedDecisionRequest request) { screen->writeInsteadOfAnswering(request); };
    callbacks.onSkip = [screen](ParsedDecisionRequest request) { screen->skipQuestion(request); };
    callbacks.onClose = [screen] { screen->setQuestionsRequested(false); };
    callbacks.permissionFor
        = [screen](const ParsedDecisionRequest &request) { return screen->permissionFor(request); };
    m_popover = new DecisionQuestionsPopover(m_controller->decisionQueue(), std::move(callbacks),
                                             m_services.roster, this);
    m_popover->setWindowFlags(Qt::Popup);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_popover, &QObject::destroyed, screen,
            [screen] { screen->setQuestionsRequested(false); });
    m_popover->adjustSize();
    const QPoint anchor = m_pill->mapToGlobal(QPoint(m_pill->width() / 2, 0));
    m_popover->move(anchor.x() - m_popover->width() / 2, anchor.y() - m_popover->height() - 8);
    m_popover->show();
}

void DiscussionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void DiscussionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    if (watched == m_pill && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openQuestions();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
