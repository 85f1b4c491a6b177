/*
 * Drives the discussion list: which thread is selected, which dialog is open and which error or
 * notice is shown. Work on the threads goes to the model, and its change signal is passed on as
 * this object's own. Selection changes go through select(), which also marks direct messages read.
 * Requests to open a direct message come from the shared opener and are taken only between
 * appear() and disappear(). Methods that wait for the model check that the controller still exists
 * before touching its state.
 */
#include "discussion_list_controller.h"

#include "conversation_view_support.h"
#include "direct_message.h"

#include "foundation/user_defaults.h"

#include <QPointer>

namespace {

bool isDirectMessageId(const std::optional<QString> &id)
{
    return id && id->startsWith(QLatin1String("dm_"));
}

} // namespace

QString DiscussionListController::ResetNotice::title() const
{
    return failed ? QStringLiteral("Couldn't reset discussions")
                  : QStringLiteral("Discussions reset");
}

QString clearedMessagesText(qint64 count)
{
    // One gives "Cleared 1 message.", zero gives "Cleared 0 messages."
    return QStringLiteral("Cleared %1 message%2.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

DiscussionListController::DiscussionListController(std::unique_ptr<DiscussionThreadsModel> model,
                                                   DirectMessageOpener &opener,
                                                   UserDefaults &defaults, Candidates candidates,
                                                   QObject *parent)
    : QObject(parent)
    , m_model(std::move(model))
    , m_opener(opener)
    , m_defaults(defaults)
    , m_sourceCandidates(std::move(candidates))
{
    connect(m_model.get(), &DiscussionThreadsModel::changed, this,
            &DiscussionListController::changed);
    // A request that arrives while the list is hidden stays in the opener until appear() picks it
    // up.
    connect(&m_opener, &DirectMessageOpener::requestChanged, this, [this] {
        if (m_shown)
            consumeDirectMessageRequest();
    });
}

DiscussionListController::~DiscussionListController() = default;

void DiscussionListController::select(std::optional<QString> id)
{
    if (id == m_selectedId)
        return;
    // The new id is in place before the model is called or a signal goes out, so handlers see the
    // new selection.
    const std::optional<QString> old = std::exchange(m_selectedId, std::move(id));
    // The channel being left is marked as well, which covers messages that came in while it was
    // open.
    if (isDirectMessageId(old))
        m_model->markDirectMessageRead(*old);
    if (isDirectMessageId(m_selectedId))
        m_model->markDirectMessageRead(*m_selectedId);
    Q_EMIT modeChanged();
    Q_EMIT changed();
}

std::optional<DirectMessage> DiscussionListController::selectedDirectMessage() const
{
    // The selection only borrows the model's lists, so it is made for a single lookup and not
    // kept.
    return ThreadSelection {m_selectedId, m_model->discussions(), m_model->dms()}.selectedDM();
}

std::optional<QString> DiscussionListController::selectedTitle() const
{
    return ThreadSelection {m_selectedId, m_model->discussions(), m_model->dms()}
        .selectedThreadName();
}

std::optional<QString> DiscussionListController::selectedCoordinatorId() const
{
    return ThreadSelection {m_selectedId, m_model->discussions(), m_model->dms()}
        .selectedCoordinatorId();
}

DiscussionMode DiscussionListController::mode() const
{
    return m_selectedId ? DiscussionMode::discussion(*m_selectedId) : DiscussionMode::workspace();
}

bool DiscussionListController::coordinatorResolved() const
{
    // Until the first load, a selected thread without a coordinator may simply not be in the lists
    // yet. With no selection there is nothing to wait for.
    return !m_selectedId || m_model->hasLoaded();
}

void DiscussionListController::appear()
{
    m_shown = true;
    consumeDirectMessageRequest();
    // select() does nothing when the id is unchanged, so a channel still selected from before has
    // to be marked here.
    if (isDirectMessageId(m_selectedId))
        m_model->markDirectMessageRead(*m_selectedId);
}

void DiscussionListController::disappear()
{
    m_shown = false;
}

void DiscussionListController::consumeDirectMessageRequest()
{
    // A copy, since the next step clears the opener's own value while the agent id is still
    // needed.
    const std::optional<DirectMessageOpener::Request> request = m_opener.request();
    if (!request)
        return;
    // Cleared before opening, so a request is handled once. Clearing signals again and leads back
    // here, where the empty request ends the nested call.
    m_opener.setRequest(std::nullopt);
    showDirectMessage(request->second);
}

QCoro::Task<void> DiscussionListController::showDirectMessage(QString agentId)
{
    const QPointer<DiscussionListController> self(this);
    const std::optional<DirectMessage> opened = co_await m_model->openDirectMessage(agentId);
    // The controller may be destroyed during the wait; its members can be used only after this
    // check.
    if (!self)
        co_return;
    if (opened) {
        select(opened->id);
        co_return;
    }
    // On failure the selection stays as it was and only the error is shown.
    m_dmError = m_model->errorMessage();
    Q_EMIT changed();
}

void DiscussionListController::clearDmError()
{
    m_dmError.reset();
    Q_EMIT changed();
}

void DiscussionListController::beginNewDiscussion()
{
    draftName.clear();
    draftPurpose.clear();
    m_model->clearError();
    // Taken once when the dialog opens, so the choices stay the same until it is opened again.
    m_candidates = m_sourceCandidates();
    const QString last = lastCoordinator();
    draftCoordinator.reset();
    // The remembered coordinator is used only if it is still a candidate. With "a3" remembered and
    // only "a1" and "a2" offered, the draft starts with "a1"; with no candidates it stays unset
    // and canCreate() is false.
    for (const DiscussionAgent &candidate : std::as_const(m_candidates)) {
        if (candidate.agentId == last)
            draftCoordinator = last;
    }
    if (!draftCoordinator && !m_candidates.isEmpty())
        draftCoordinator = m_candidates.first().agentId;
    m_creating = true;
    Q_EMIT changed();
}

void DiscussionListController::cancelNewDiscussion()
{
    m_creating = false;
    Q_EMIT changed();
}

bool DiscussionListController::canCreate() const
{
    return !draftName.trimmed().isEmpty() && draftCoordinator.has_value();
}

QString DiscussionListController::lastCoordinator() const
{
    return m_defaults.stringValue(lastCoordinatorKey);
}

QCoro::Task<bool> DiscussionListController::submitNewDiscussion()
{
    const QString name = draftName.trimmed();
    if (name.isEmpty() || !draftCoordinator)
        co_return false;
    // Copied before the wait, so a later change to the draft cannot alter which coordinator is
    // remembered.
    const QString coordinator = *draftCoordinator;
    const QString purposeText = draftPurpose.trimmed();
    const std::optional<QString> purpose
        = purposeText.isEmpty() ? std::nullopt : std::optional(purposeText);
    const QPointer<DiscussionListController> self(this);
    const std::optional<Discussion> created
        = co_await m_model->createDiscussion(name, coordinator, purpose);
    // On failure the dialog stays open with its draft, ready for another try.
    if (!self || !created)
        co_return false;
    // Remembered only after success, for beginNewDiscussion() to offer next time.
    m_defaults.setValue(lastCoordinatorKey, coordinator);
    m_creating = false;
    select(created->id);
    // select() is silent when the id does not change, so the closed dialog needs its own signal.
    Q_EMIT changed();
    co_return true;
}

void DiscussionListController::beginRename(const Discussion &discussion)
{
    // The rename dialog shares this draft field with the new-discussion dialog, and opening either
    // one overwrites it.
    draftName = discussion.name;
    m_model->clearError();
    m_renameTarget = discussion;
    Q_EMIT changed();
}

void DiscussionListController::closeRename()
{
    m_renameTarget.reset();
    Q_EMIT changed();
}

QCoro::Task<void> DiscussionListController::submitRename(QString text, Discussion discussion)
{
    // No member is used after the wait, so no check for a destroyed controller is needed.
    co_await m_model->renameDiscussion(std::move(discussion), std::move(text));
}

QCoro::Task<bool> DiscussionListController::deleteDiscussion(Discussion discussion)
{
    const QPointer<DiscussionListController> self(this);
    const bool deleted = co_await m_model->deleteDiscussion(discussion);
    if (!self)
        co_return deleted;
    if (!deleted) {
        m_deleteError
            = m_model->errorMessage().value_or(QStringLiteral("Something went wrong. Try again."));
        Q_EMIT changed();
    } else if (m_selectedId == discussion.id) {
        // Only deleting the selected discussion returns the list to workspace mode; any other
        // selection is kept.
        select(std::nullopt);
    }
    co_return deleted;
}

void DiscussionListController::clearDeleteError()
{
    m_deleteError.reset();
    Q_EMIT changed();
}

QCoro::Task<void> DiscussionListController::confirmReset()
{
    const QPointer<DiscussionListController> self(this);
    const std::optional<qint64> cleared = co_await m_model->resetDiscussions();
    if (!self)
        co_return;
    if (!cleared) {
        m_resetNotice = ResetNotice {
            true, m_model->errorMessage().value_or(QStringLiteral("Couldn't reset discussions."))};
    } else {
        // Drops whatever is selected, a direct message included. The notice is set afterwards, so
        // the signal at the end is the one that announces it.
        select(std::nullopt);
        m_resetNotice = ResetNotice {false, clearedMessagesText(*cleared)};
    }
    Q_EMIT changed();
}

void DiscussionListController::clearResetNotice()
{
    m_resetNotice.reset();
    Q_EMIT changed();
}
