/*
 * Runs a room's board rules: it compares successive snapshots of the board, turns changes, timer
 * ticks, completion and deletions into firings, and carries each one out through the executor.
 * observe has to see a board first, since tick and the deletion calls ignore any other scope;
 * observeCompletion tracks its own scope. Latches and fired sets keep a lasting condition from
 * firing again and again. Every outcome goes through record into the activity list, and failures
 * are also filed as bug claims. refusal works apart from this and answers before a change is made.
 */
#include "rooms/supervision/room_rules_runner.h"

#include "agents/ports/terminal_recorders.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/board/room_board_rule_wording.h"
#include "rooms/supervision/room_rules_store.h"
#include "tallowin_kit/clock.h"

#include <QPointer>
#include <QUuid>

using namespace RoomBoardRules;

namespace {

const RoomRule *findRule(const QList<RoomRule> &rules, const QString &id)
{
    // The pointer refers into the caller's list, so it is valid only as long as that list lives
    // unchanged.
    for (const RoomRule &rule : rules) {
        if (rule.id == id)
            return &rule;
    }
    return nullptr;
}

QString freshID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

RoomRulesRunner::Source RoomRulesRunner::Source::of(RoomRulesStore &store)
{
    // The closures can outlive the store, so they hold a QPointer: once the store is gone, the
    // rules read as empty and recording a run does nothing.
    QPointer<RoomRulesStore> held(&store);
    return {[held](const QString &scope) { return held ? held->rules(scope) : QList<RoomRule>(); },
            [held](const QString &ruleID, const QString &scope) {
                if (held)
                    held->recordRun(ruleID, scope);
            }};
}

RoomRulesRunner::Executor::Answer RoomRulesRunner::Executor::none()
{
    // perform takes any text in an answer as a failure, so this one ends up as a couldn't-run
    // entry.
    co_return QStringLiteral("no executor");
}

RoomRulesRunner::RoomRulesRunner(Source source, BugReportRecording &claims,
                                 const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_claims(claims)
    , m_clock(clock)
{ }

bool RoomRulesRunner::watching(const QString &scope) const
{
    return !scope.isEmpty() && m_scopeID == scope;
}

std::optional<Stop> RoomRulesRunner::refusal(const BeforeChange &change, const QString &scope,
                                             const Context &context)
{
    if (scope.isEmpty())
        return std::nullopt;
    const QList<RoomRule> rules = m_source.rules(scope);
    const std::optional<Stop> stop = stopRule(rules, change, context);
    if (!stop)
        return std::nullopt;
    const RoomRule *rule = findRule(rules, stop->ruleID);
    // The stop still holds when its rule can't be found; only the log entry and the run count are
    // skipped.
    if (!rule)
        return stop;
    QString title;
    // A card being added is not on the board yet, so its title comes from the change itself. For
    // other changes it is looked up by id, and stays empty if the card isn't there.
    if (change.kind == BeforeChange::Kind::Add) {
        title = change.title;
    } else {
        for (const CardLite &card : cards(context.columns)) {
            if (card.id == change.cardID) {
                title = card.title;
                break;
            }
        }
    }
    record(Activity::Outcome::Stopped, *rule, title, QString(), context);
    m_source.recordRun(stop->ruleID, scope);
    return stop;
}

void RoomRulesRunner::observe(const QList<RoomBoardColumn> &columns, const QString &scope,
                              const Context &context)
{
    if (scope.isEmpty())
        return;
    const QList<CardLite> current = cards(columns);
    // One board is tracked at a time, so going from A to B and back to A resets again, and
    // whatever changed on A in between fires nothing.
    if (m_scopeID != scope) {
        // The first sight of a board fires nothing.
        reset(scope, current, columns, context);
        return;
    }
    // The comparison has to come before remember, which overwrites m_previous with the current
    // cards.
    const QList<LaneChange> changes = laneChanges(m_previous, current);
    // Runs even when nothing changed lanes, so the snapshot and the latches keep up with the
    // board.
    remember(current, columns, changes, context);
    if (changes.isEmpty())
        return;
    const QList<RoomRule> rules = m_source.rules(scope);
    QList<Firing> kept;
    for (const Firing &firing : changeFirings(rules, changes, context)) {
        const RoomRule *rule = findRule(rules, firing.ruleID);
        // A card id gets at most one add firing until the next reset, so a card that vanishes from
        // a snapshot and comes back is not treated as new.
        if (rule && rule->moment == RuleMoment::OnAdd && firing.cardID) {
            if (m_firedAddIDs.contains(*firing.cardID))
                continue;
            m_firedAddIDs.insert(*firing.cardID);
        }
        kept.append(firing);
    }
    fire(kept, rules, scope, context);
}

void RoomRulesRunner::reset(const QString &scope, const QList<CardLite> &current,
                            const QList<RoomBoardColumn> &columns, const Context &context)
{
    m_scopeID = scope;
    m_previous = current;
    m_laneSince.clear();
    m_firedAddIDs.clear();
    // The real time a card entered its lane isn't known here, so waiting is counted from this
    // first sight. Marking the ids as fired keeps the cards already present from setting off add
    // rules later.
    for (const CardLite &card : current) {
        m_laneSince.insert(card.id, context.now);
        m_firedAddIDs.insert(card.id);
    }
    m_firedStale.clear();
    m_emptyLatched.clear();
    m_deleting.clear();
    // A lane that is empty or missing at first sight starts latched, so its rule waits until the
    // lane has held a card and emptied again.
    for (const RoomRule &rule : m_source.rules(scope)) {
        if (rule.moment != RuleMoment::OnLaneEmpty)
            continue;
        const auto column
            = std::find_if(columns.begin(), columns.end(),
                           [&rule](const RoomBoardColumn &c) { return c.key == rule.lane; });
        if (column == columns.end() || column->tasks.isEmpty())
            m_emptyLatched.insert(rule.id);
    }
}

void RoomRulesRunner::remember(const QList<CardLite> &current,
                               const QList<RoomBoardColumn> &columns,
                               const QList<LaneChange> &changes, const Context &context)
{
    m_previous = current;
    for (const LaneChange &change : changes) {
        m_laneSince.insert(change.card.id, context.now);
        if (change.kind == LaneChange::Kind::Moved) {
            // Stale keys end in this separator and the card id, so a move clears the card's entry
            // under every rule and its wait in the new lane can fire anew. The separator keeps id
            // "12" from matching the key of card "212".
            const QString suffix = QChar(0x1F) + change.card.id;
            m_firedStale.removeIf([&suffix](const QString &key) { return key.endsWith(suffix); });
        }
    }
    QSet<QString> present;
    for (const CardLite &card : current)
        present.insert(card.id);
    // Cards no longer on the board lose their lane time, so the map doesn't keep growing.
    m_laneSince.removeIf([&present](const QHash<QString, QDateTime>::iterator &entry) {
        return !present.contains(entry.key());
    });
    // The scope is set by now, as observe calls this only after it matched. This loop only re-arms
    // rules whose lane holds cards again; the latch itself is set in reset and tick.
    for (const RoomRule &rule : m_source.rules(*m_scopeID)) {
        if (rule.moment != RuleMoment::OnLaneEmpty)
            continue;
        for (const RoomBoardColumn &column : columns) {
            if (column.key == rule.lane && !column.tasks.isEmpty()) {
                m_emptyLatched.remove(rule.id);
                break;
            }
        }
    }
}

void RoomRulesRunner::tick(const QList<RoomBoardColumn> &columns, const QString &scope,
                           const Context &context)
{
    if (!watching(scope))
        return;
    const QList<RoomRule> rules = m_source.rules(scope);
    const QList<Firing> firings
        = tickFirings(rules, columns, m_laneSince, m_firedStale, m_emptyLatched, context);
    // Marked before the actions run, so a tick that comes while one is still awaiting its answer
    // doesn't fire it twice. An action that fails stays marked too and is not retried on every
    // tick.
    for (const Firing &firing : firings) {
        const RoomRule *rule = findRule(rules, firing.ruleID);
        if (!rule)
            continue;
        if (rule->moment == RuleMoment::OnLaneEmpty)
            m_emptyLatched.insert(rule->id);
        else if (rule->moment == RuleMoment::OnLaneStale && firing.cardID)
            m_firedStale.insert(staleKey(rule->id, *firing.cardID));
    }
    fire(firings, rules, scope, context);
}

void RoomRulesRunner::observeCompletion(bool allDone, const QString &scope, const Context &context)
{
    if (scope.isEmpty())
        return;
    const QList<RoomRule> rules = m_source.rules(scope);
    // A board that is no longer all done re-arms every board rule.
    for (const RoomRule &rule : rules) {
        if (m_boardLatched.contains(rule.id)
            && !(allDone && rule.moment == RuleMoment::OnBoardComplete))
            m_boardLatched.remove(rule.id);
    }
    if (m_boardStateScopeID == scope) {
        // Only a change of the all-done state goes further; repeated calls with the same value
        // stop here.
        if (allDone == m_boardStateSnapshot)
            return;
        m_boardStateSnapshot = allDone;
        const QList<Firing> firings = completionFirings(rules, allDone, m_boardLatched, context);
        // Latched before firing, for the same reason as in tick.
        for (const Firing &firing : firings)
            m_boardLatched.insert(firing.ruleID);
        fire(firings, rules, scope, context);
        return;
    }
    // A board already done when first seen waits until it is reopened and done again.
    m_boardStateScopeID = scope;
    m_boardStateSnapshot = allDone;
    m_boardLatched.clear();
    // Take a board seen as done, reopened, then done again: the first sight latches its rules,
    // reopening releases them, and the second completion fires them.
    if (allDone) {
        for (const RoomRule &rule : rules) {
            if (rule.moment == RuleMoment::OnBoardComplete)
                m_boardLatched.insert(rule.id);
        }
    }
}

void RoomRulesRunner::deletionRequested(const QString &cardID, const QString &scope)
{
    if (!watching(scope))
        return;
    // The whole card is copied, not just its id, because delete rules need its details after it
    // has left the board.
    for (const CardLite &card : std::as_const(m_previous)) {
        if (card.id == cardID) {
            m_deleting.insert(cardID, card);
            return;
        }
    }
}

void RoomRulesRunner::deletionFailed(const QString &cardID)
{
    // The card stays, so its copy is dropped.
    m_deleting.remove(cardID);
}

void RoomRulesRunner::cardDeleted(const QString &cardID, const QString &scope,
                                  const Context &context)
{
    if (!watching(scope))
        return;
    // The board may already have dropped the card: the copy taken at the request stands in.
    std::optional<CardLite> card;
    // The copy from the request is preferred and used up; a deletion that was never requested here
    // falls back to the last snapshot. If neither has the card, nothing fires.
    if (auto pending = m_deleting.find(cardID); pending != m_deleting.end()) {
        card = pending.value();
        m_deleting.erase(pending);
    } else {
        for (const CardLite &candidate : std::as_const(m_previous)) {
            if (candidate.id == cardID) {
                card = candidate;
                break;
            }
        }
    }
    if (!card)
        return;
    const QList<RoomRule> rules = m_source.rules(scope);
    fire(deleteFirings(rules, *card, context), rules, scope, context);
}

void RoomRulesRunner::fire(const QList<Firing> &firings, const QList<RoomRule> &rules,
                           const QString &scope, const Context &context)
{
    for (const Firing &firing : firings) {
        const RoomRule *rule = findRule(rules, firing.ruleID);
        if (!rule)
            continue;
        // The returned task is not awaited, so one slow action doesn't hold up the firings after
        // it.
        perform(*rule, firing, scope, context);
    }
}

QCoro::Task<> RoomRulesRunner::perform(RoomRule rule, Firing firing, QString scope, Context context)
{
    // The parameters are taken by value because the coroutine outlives the caller's references
    // once it suspends. The QPointer shows after the await whether the runner still exists.
    QPointer<RoomRulesRunner> self(this);
    const Call planned = call(rule, firing.cardID, firing.cardTitle, context);
    // A rule that can't be turned into an action is logged with the planner's text and never
    // reaches the executor.
    if (planned.kind == Call::Kind::Cannot) {
        record(Activity::Outcome::CouldntRun, rule, firing.cardTitle, planned.text, context);
        co_return;
    }
    std::optional<QString> failure;
    switch (planned.kind) {
    case Call::Kind::PostInChat: {
        Executor::Answer answer = m_executor.postInChat(planned.text);
        failure = co_await answer;
        break;
    }
    case Call::Kind::Dispatch: {
        Executor::Answer answer
            = m_executor.dispatch(planned.agentID, planned.taskID, planned.text);
        failure = co_await answer;
        break;
    }
    case Call::Kind::Ask: {
        Executor::Answer answer = m_executor.ask(planned.agentID, planned.text);
        failure = co_await answer;
        break;
    }
    case Call::Kind::CreateFollowUp: {
        Executor::Answer answer = m_executor.createFollowUp(planned.text);
        failure = co_await answer;
        break;
    }
    case Call::Kind::Move: {
        Executor::Answer answer = m_executor.move(planned.taskID, planned.from, planned.to);
        failure = co_await answer;
        break;
    }
    case Call::Kind::Cannot:
        break;
    }
    // The runner may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // A failed action is logged but not counted as a run of the rule.
    if (failure) {
        self->record(Activity::Outcome::CouldntRun, rule, firing.cardTitle, *failure, context);
        co_return;
    }
    self->record(Activity::Outcome::Ran, rule, firing.cardTitle, QString(), context);
    self->m_source.recordRun(rule.id, scope);
}

void RoomRulesRunner::record(Activity::Outcome outcome, const RoomRule &rule,
                             const QString &cardTitle, const QString &detail,
                             const Context &context)
{
    Activity entry {.id = freshID(),
                    .at = context.now,
                    .ruleID = rule.id,
                    .outcome = outcome,
                    .sentence = sentence(rule, {}, context.personaNames),
                    .cardTitle = oneLine(cardTitle).trimmed(),
                    .detail = detail};
    // Newest first, so trimming from the back drops the oldest entries.
    m_activity.prepend(std::move(entry));
    while (m_activity.size() > activityLimit)
        m_activity.removeLast();
    Q_EMIT activityChanged();
    // Stopped and Ran are normal outcomes; only a rule that could not act is filed as a claim.
    if (outcome != Activity::Outcome::CouldntRun)
        return;
    QStringList parts;
    if (!rule.id.isEmpty())
        parts.append(rule.id);
    if (!detail.isEmpty())
        parts.append(detail);
    BugClaim claim {.id = QUuid::createUuid(),
                    .at = m_clock.now(),
                    .kind = BugClaimKind::BoardRule,
                    .agentId = std::nullopt,
                    .summary = QStringLiteral("a board rule was due to act and could not"),
                    .detail = parts.join(QLatin1Char(' ')),
                    .scope = std::nullopt};
    // Queued, so the claim is recorded from the event loop after the current call has returned.
    // The lambda owns a copy of the claim, and with the runner as context object the call is
    // dropped if the runner is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, claim] { m_claims.recordClaim(claim); }, Qt::QueuedConnection);
}
