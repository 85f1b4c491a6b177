/*
 * Carries Steps progress between the local store and a workspace fact with coroutines that may
 * outlive the binding they started under. schedulePush allows one pushLoop per scope, and the loop
 * repeats push while requests keep arriving; pull merges the other way and hands over to
 * schedulePush when the local side wins. After each await the code checks that the object still
 * exists and that the generation is unchanged before it touches members. m_lastSynced is what both
 * directions compare against.
 */
#include "teams/steps/steps_progress_sync.h"

#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "teams/teams_logging.h"

StepsProgressSync::StepsProgressSync(WorkflowRecipeStore &store, const TallowinKit::Clock &clock)
    : m_store(store)
    , m_clock(clock)
{ }

void StepsProgressSync::configure(const QString &workspaceId,
                                  std::shared_ptr<SubscriptionServicing> facts)
{
    // A new fact service for the same workspace keeps these records, because they still describe
    // the same facts.
    if (workspaceId != m_workspaceId)
        m_lastSynced.clear();
    // Tasks of the previous binding (another workspace, or another sign-in) write nothing more
    // and no longer own their scopes.
    if (workspaceId != m_workspaceId || facts != m_facts) {
        // Running tasks hold the old number and stop at their next check. Clearing m_writing lets
        // a new loop start at once for a scope whose old task is still waiting.
        ++m_generation;
        m_writing.clear();
        m_dirty.clear();
    }
    m_facts = std::move(facts);
    m_workspaceId = workspaceId;
}

bool StepsProgressSync::isSyncable(const QString &scope) const
{
    return !m_workspaceId.isEmpty() && m_facts && scope != generalScope;
}

void StepsProgressSync::schedulePush(const QString &scope)
{
    if (!isSyncable(scope))
        return;
    // The running loop sees the mark after its current push. Any number of requests during that
    // push collapse into one mark.
    if (m_writing.contains(scope)) {
        m_dirty.insert(scope);
        return;
    }
    // Marked before the loop starts, so a request arriving while it runs finds the scope taken.
    m_writing.insert(scope);
    pushLoop(QPointer(this), scope, {m_generation, m_workspaceId, m_facts});
}

QCoro::Task<> StepsProgressSync::pushLoop(QPointer<StepsProgressSync> self, QString scope,
                                          Binding binding)
{
    if (!self)
        co_return;
    // Requests made up to now are covered by the push below, which reads the store afresh.
    self->m_dirty.remove(scope);
    for (;;) {
        QCoro::Task<> pushing = self->push(scope, binding);
        co_await std::move(pushing);
        // A stale loop must leave before reaching the sets: the scope's entry in m_writing may by
        // now belong to a loop of the new binding.
        if (!self || !self->current(binding))
            co_return;
        // remove returns true if the scope was marked during the push. There is no await between a
        // false result and freeing the scope, so no request can fall in between.
        if (!self->m_dirty.remove(scope))
            break;
    }
    self->m_writing.remove(scope);
}

QCoro::Task<> StepsProgressSync::push(QString scope, Binding binding)
{
    if (!binding.facts || !current(binding))
        co_return;
    const std::optional<StepsProgressRecord> local
        = StepsProgressRecord::fromLocal(scope, m_store, m_clock.now());
    QPointer<StepsProgressSync> self(this);
    if (local) {
        // The iterator is used before the first await only; a change to the hash during a wait
        // could invalidate it.
        const auto last = m_lastSynced.constFind(scope);
        if (last != m_lastSynced.cend() && last->equalIgnoringUpdatedAt(*local))
            co_return;
        QCoro::Task<APIResult<std::optional<QString>>> reading
            = binding.facts->readFact(binding.workspaceId, factKey(scope));
        const APIResult<std::optional<QString>> read = co_await std::move(reading);
        if (!self || !current(binding))
            co_return;
        // A failed read, an absent fact and a text that parse refuses all count as no remote
        // record, and the write goes ahead.
        const std::optional<StepsProgressRecord> remote
            = read && read.value() ? StepsProgressRecord::parse(*read.value()) : std::nullopt;
        // Agents and cards never move a shared run back: behind on the same run, take its step.
        if (remote && remote->set == local->set && remote->total == local->total
            && local->toldBy != u"human" && remote->run == local->run
            && remote->runStartedAt == local->runStartedAt && local->current < remote->current) {
            // If cards put this host at step 2 and the workspace is at 4 of the same run, 4 is
            // taken and nothing is written. Had the human set step 2, it would be written over the
            // 4.
            m_lastSynced.insert(scope, *remote);
            m_store.adoptProgress(remote->progress(), scope);
            co_return;
        }
    }
    // With no armed list the fact becomes "{}". It lacks the required fields, so parse refuses it
    // and readers see no record.
    const QString value = local ? local->jsonText() : clearValue;
    if (value.isEmpty())
        co_return;
    QCoro::Task<APIResult<void>> writing
        = binding.facts->putFact(binding.workspaceId, factKey(scope), value);
    const APIResult<void> written = co_await std::move(writing);
    if (!self || !current(binding))
        co_return;
    // m_lastSynced stays as it was, so a later push of the same progress is not skipped as already
    // agreed.
    if (!written) {
        qCCritical(lcSteps).noquote()
            << "steps progress write failed:" << written.error().errorDescription();
        co_return;
    }
    // Stores the record that was written, not the store's present state. A change made during the
    // write therefore still differs at the next push.
    if (local)
        m_lastSynced.insert(scope, *local);
    else
        m_lastSynced.remove(scope);
}

QCoro::Task<> StepsProgressSync::pull(QString scope)
{
    if (!isSyncable(scope) || m_writing.contains(scope))
        co_return;
    // A snapshot to compare with after the read. Without an armed list there is nothing to merge
    // into, so the fact isn't even read.
    const std::optional<StepsProgressRecord> before
        = StepsProgressRecord::fromLocal(scope, m_store, m_clock.now());
    if (!before)
        co_return;
    const Binding binding {m_generation, m_workspaceId, m_facts};
    QPointer<StepsProgressSync> self(this);
    QCoro::Task<APIResult<std::optional<QString>>> reading
        = binding.facts->readFact(binding.workspaceId, factKey(scope));
    const APIResult<std::optional<QString>> read = co_await std::move(reading);
    // Unlike in push, a failed read ends here; taken as an absent fact, it would make the merge
    // choose a push.
    if (!self || !current(binding) || !read)
        co_return;
    const std::optional<StepsProgressRecord> remote
        = read.value() ? StepsProgressRecord::parse(*read.value()) : std::nullopt;
    // A push may have started during the read, and its outcome takes precedence over this older
    // answer.
    if (m_writing.contains(scope))
        co_return;
    const std::optional<StepsProgressRecord> local
        = StepsProgressRecord::fromLocal(scope, m_store, m_clock.now());
    // The stamp has to be ignored because both records were built with their own current time.
    if (!local || !local->equalIgnoringUpdatedAt(*before))
        co_return; // changed during the read: its own push follows
    const auto last = m_lastSynced.constFind(scope);
    const StepsProgressMerge::Action action = StepsProgressMerge::decide(
        *local, remote,
        last == m_lastSynced.cend() ? std::nullopt : std::optional<StepsProgressRecord>(*last));
    switch (action.kind) {
    case StepsProgressMerge::Action::Kind::Adopt:
        m_lastSynced.insert(scope, *action.record);
        m_store.adoptProgress(action.record->progress(), scope);
        break;
    case StepsProgressMerge::Action::Kind::Push:
        // That push reads the fact once more and can still end by adopting a further step.
        schedulePush(scope);
        break;
    case StepsProgressMerge::Action::Kind::None:
        // The sides agree apart from the stamp. Keeping the remote record makes its updatedAt the
        // mark that a later remote change must exceed.
        if (remote)
            m_lastSynced.insert(scope, *remote);
        break;
    }
}
