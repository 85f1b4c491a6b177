/*
 * Turns coordination events into asks and answers, then works out which asks still wait for the
 * person. An event is read on its own, and one that breaks a rule gives nothing rather than a
 * half-filled value. Asks and answers meet only through the request id, so pending() and
 * askedCardIDs() need the answers collected by answersByRequest() first. queue() then orders what
 * pending() left and splits off the ask to show. The functions at the end word the replies.
 * Nothing here keeps state between calls.
 */
#include "decision_asks.h"

#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/discussion_decisions.h"
#include "tallowin_kit/text_rules.h"

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Counted in graphemes, with the closing "…" included.
constexpr qsizetype labelLimit = 120;

// The member trimmed when it is text; empty otherwise.
QString trimmedMember(const std::optional<JSONValue> &object, const QString &key)
{
    return TallowinKit::stringMember(object, key).value_or(QString()).trimmed();
}

std::optional<QString> nonBlankMember(const std::optional<JSONValue> &object, const QString &key)
{
    const QString text = trimmedMember(object, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A missing payload, a missing member and a member of another type, such as text or an array, all
// give the same empty result, so the callers have one failure to handle.
std::optional<JSONValue> objectMember(const std::optional<JSONValue> &payload, const QString &key)
{
    if (!payload)
        return std::nullopt;
    std::optional<JSONValue> member = (*payload)[key];
    if (!member || !member->isObject())
        return std::nullopt;
    return member;
}

bool isPermissionAnswer(const QString &optionId)
{
    // The id is lowered before the lookup, so "Allow_Always" counts as "allow_always".
    return Contract::permissionAnswers().contains(optionId.trimmed().toLower());
}

// The rest of a "perm:" id, trimmed; none for other ids.
std::optional<QString> permissionRest(const QString &requestId)
{
    // Two results must be told apart: no value means an ordinary id, while an empty string means
    // the prefix stood alone. pending() treats the second like an ordinary ask when an answer
    // exists.
    if (!requestId.startsWith(Contract::permissionKeyPrefix))
        return std::nullopt;
    return requestId.mid(Contract::permissionKeyPrefix.size()).trimmed();
}

} // namespace

std::optional<DecisionOption> DecisionOption::fromValue(const JSONValue &value, qsizetype index)
{
    if (!value.isObject())
        return std::nullopt;
    const std::optional<JSONValue> object(value);
    const std::optional<QString> label = nonBlankMember(object, QStringLiteral("label"));
    if (!label)
        return std::nullopt;
    // The number comes from the place in the sent array, not among the kept options. If the first
    // element is refused, a second one without an id still becomes "opt_2".
    return DecisionOption {nonBlankMember(object, QStringLiteral("id"))
                               .value_or(QStringLiteral("opt_") + QString::number(index + 1)),
                           *label, nonBlankMember(object, QStringLiteral("detail"))};
}

std::optional<ParsedDecisionRequest>
ParsedDecisionRequest::fromEvent(const CoordinationEvent &event)
{
    const std::optional<JSONValue> ask = objectMember(event.payload, Contract::decisionRequestKey);
    if (!ask)
        return std::nullopt;
    ParsedDecisionRequest request;
    request.question = trimmedMember(ask, QStringLiteral("question"));
    if (request.question.isEmpty())
        return std::nullopt;
    const std::optional<JSONValue> options = (*ask)[QStringLiteral("options")];
    const std::optional<JSONValue::Array> elements = options ? options->arrayValue() : std::nullopt;
    if (!elements)
        return std::nullopt;
    // The upper limit counts kept options, not elements read, so refused elements use up no place.
    // With a limit of five, seven elements of which two have blank labels still give five options.
    for (qsizetype p = 0;
         p < elements->size() && request.options.size() < Contract::maxDecisionOptions; ++p) {
        std::optional<DecisionOption> option = DecisionOption::fromValue(elements->at(p), p);
        // The first option with an id wins and later ones are dropped, since an answer names its
        // option by id alone.
        if (!option
            || std::any_of(request.options.cbegin(), request.options.cend(),
                           [&option](const DecisionOption &o) { return o.id == option->id; }))
            continue;
        request.options.append(std::move(*option));
    }
    // Checked after the filtering: two elements sharing one id leave a single option, and the
    // whole ask is refused.
    if (request.options.size() < Contract::minDecisionOptions)
        return std::nullopt;
    // An ask without its own id goes by the event's id, and an answer must then name that one. The
    // event's id arrives untrimmed, hence the blank check that follows.
    request.requestId = nonBlankMember(ask, QStringLiteral("id")).value_or(event.id);
    if (request.requestId.trimmed().isEmpty())
        return std::nullopt;
    request.agentId = nonBlankMember(ask, QStringLiteral("agent_id")).value_or(event.source);
    request.taskId = nonBlankMember(ask, QStringLiteral("task_id"));
    // Needs the finished option list. A recommendation that names a dropped or unknown option is
    // left unset, and the ask itself stays valid.
    if (const auto recommended = TallowinKit::stringMember(ask, QStringLiteral("recommended"))) {
        const QString id = recommended->trimmed();
        if (std::any_of(request.options.cbegin(), request.options.cend(),
                        [&id](const DecisionOption &o) { return o.id == id; }))
            request.recommended = id;
    }
    // pending() compares this value exactly with the human role, so it has to be stored in
    // normalized form.
    request.to
        = TallowinKit::DecisionAddressing::normalize(trimmedMember(ask, QStringLiteral("to")));
    request.needs = TallowinKit::DiscussionDecisions::normalizedNeed(
        trimmedMember(ask, QStringLiteral("needs")));
    return request;
}

std::optional<DecisionAnswer> DecisionAnswer::fromEvent(const CoordinationEvent &event)
{
    const std::optional<JSONValue> body = objectMember(event.payload, Contract::decisionAnswerKey);
    if (!body)
        return std::nullopt;
    DecisionAnswer answer;
    answer.requestId = trimmedMember(body, QStringLiteral("request_id"));
    answer.optionId = trimmedMember(body, QStringLiteral("option_id"));
    if (answer.requestId.isEmpty() || answer.optionId.isEmpty())
        return std::nullopt;
    // The label may be empty, unlike the two ids; summary() then shows the option id in its place.
    answer.label = trimmedMember(body, QStringLiteral("label"));
    // An empty actor id is stored as no answerer, so summary() words such an answer as somebody
    // else's.
    if (event.actor_id && !event.actor_id->isEmpty())
        answer.answeredBy = event.actor_id;
    return answer;
}

QJsonObject DecisionAnswer::payload(const QString &requestId, const QString &optionId,
                                    const QString &label)
{
    // Nothing is trimmed or checked here, but fromEvent() refuses an answer whose request or
    // option id is blank, so callers must pass real ids.
    return {{QStringLiteral("request_id"), requestId},
            {QStringLiteral("option_id"), optionId},
            {QStringLiteral("label"), label}};
}

QString DecisionAnswer::summary(const std::optional<QString> &currentUserId) const
{
    // The first test matters because two unset optionals compare equal: without it, an answer with
    // no known answerer would read as "You chose" when no user is known.
    const bool mine = currentUserId && !currentUserId->isEmpty() && answeredBy == currentUserId;
    if (optionId == Contract::delegateOptionId)
        return mine ? QStringLiteral("You handed this back")
                    : QStringLiteral("Handed back to the agent");
    return (mine ? QStringLiteral("You chose: ") : QStringLiteral("Answered: "))
        + (label.isEmpty() ? optionId : label);
}

namespace DiscussionDecisions {

QHash<QString, DecisionAnswer> answersByRequest(const QList<CoordinationEvent> &events)
{
    QHash<QString, DecisionAnswer> answers;
    for (const CoordinationEvent &event : events) {
        // Inserting replaces the earlier entry, so the list must be in event order for the last
        // answer to win.
        if (std::optional<DecisionAnswer> answer = DecisionAnswer::fromEvent(event))
            answers.insert(answer->requestId, std::move(*answer));
    }
    return answers;
}

QList<ParsedDecisionRequest> pending(const QMap<qsizetype, ParsedDecisionRequest> &parsed,
                                     const QHash<QString, DecisionAnswer> &answers,
                                     const QSet<QString> &decidedPermissionIds)
{
    QList<ParsedDecisionRequest> waiting;
    QSet<QString> taken;
    // QMap iterates by ascending key, which is what gives the row order of the result.
    for (const ParsedDecisionRequest &request : parsed) {
        if (request.to != Contract::humanRole)
            continue;
        const std::optional<QString> rest = permissionRest(request.requestId);
        if (const auto answer = answers.constFind(request.requestId); answer != answers.cend()) {
            // An ordinary ask is settled by any answer. One with text after "perm:" is settled
            // only by a permission answer: "perm:42" answered with "opt_1" still waits, answered
            // with "Deny" it is gone.
            const bool stillWaiting
                = rest && !rest->isEmpty() && !isPermissionAnswer(answer->optionId);
            if (!stillWaiting)
                continue;
        }
        // A decision recorded elsewhere settles the ask even if no answer event names it. The ids
        // in the set carry no "perm:" prefix.
        if (rest && decidedPermissionIds.contains(*rest))
            continue;
        if (taken.contains(request.requestId))
            continue;
        // Marked as taken only after the filters above, so an ask to the coordinator with the same
        // id does not hide a later one to the person.
        taken.insert(request.requestId);
        waiting.append(request);
    }
    return waiting;
}

// Example: pending A, R, B with R a resume ask, extra X, skipped R then A. The order is first R,
// A, B, X; moving the skipped ones back gives B, X, R, A, so B is current and the other three
// wait.
DecisionQueue queue(const QList<ParsedDecisionRequest> &pending,
                    const QList<ParsedDecisionRequest> &extra, const QStringList &skipped)
{
    const auto raisedByApp = [](const ParsedDecisionRequest &request) {
        return request.requestId.startsWith(Contract::resumeKeyPrefix)
            || request.requestId.startsWith(Contract::kickoffKeyPrefix);
    };
    // Two passes over the same list keep the original order within each of the two groups.
    QList<ParsedDecisionRequest> ordered;
    for (const ParsedDecisionRequest &request : pending) {
        if (raisedByApp(request))
            ordered.append(request);
    }
    for (const ParsedDecisionRequest &request : pending) {
        if (!raisedByApp(request))
            ordered.append(request);
    }
    ordered += extra;

    QList<ParsedDecisionRequest> candidates;
    QSet<QString> seen;
    // The first ask with an id is kept. As the extra asks were appended last, a pending ask beats
    // an extra one with the same id.
    for (const ParsedDecisionRequest &request : std::as_const(ordered)) {
        if (!seen.contains(request.requestId)) {
            seen.insert(request.requestId);
            candidates.append(request);
        }
    }
    // The first mention sets the position: with A, B, A skipped, A ranks 0 and B ranks 1, so
    // skipping A again does not move it behind B.
    QHash<QString, qsizetype> skipPosition;
    for (qsizetype i = 0; i < skipped.size(); ++i) {
        if (!skipPosition.contains(skipped.at(i)))
            skipPosition.insert(skipped.at(i), i);
    }
    QList<ParsedDecisionRequest> result;
    QList<ParsedDecisionRequest> later;
    for (const ParsedDecisionRequest &request : std::as_const(candidates))
        (skipPosition.contains(request.requestId) ? later : result).append(request);
    // Every ask in this list has an entry in the map, so the lookup never falls back to the
    // default position 0.
    std::stable_sort(
        later.begin(), later.end(),
        [&skipPosition](const ParsedDecisionRequest &a, const ParsedDecisionRequest &b) {
            return skipPosition.value(a.requestId) < skipPosition.value(b.requestId);
        });
    result += later;

    DecisionQueue queue;
    // takeFirst() needs a non-empty list. Skipping only reorders, so when all asks are skipped the
    // earliest skipped one becomes current again.
    if (!result.isEmpty()) {
        queue.current = result.takeFirst();
        queue.waiting = std::move(result);
    }
    return queue;
}

QSet<QString> askedCardIDs(const QMap<qsizetype, ParsedDecisionRequest> &parsed,
                           const QHash<QString, DecisionAnswer> &answers)
{
    QSet<QString> cards;
    for (const ParsedDecisionRequest &request : parsed) {
        // Broader than pending(): the addressee is not looked at, and any answer settles the ask,
        // even one to a permission ask that is not a permission answer.
        if (request.taskId && !answers.contains(request.requestId))
            cards.insert(*request.taskId);
    }
    return cards;
}

} // namespace DiscussionDecisions

QString questionsWaitingText(qsizetype count)
{
    // Zero takes the plural form: "0 questions waiting".
    return count == 1 ? QStringLiteral("1 question waiting")
                      : QString::number(count) + QStringLiteral(" questions waiting");
}

QString decisionAnswerText(const QString &label, const QString &question)
{
    return label + QString::fromUtf8(" — answering \"") + question.trimmed() + QLatin1Char('"');
}

QString handBackText(const QString &question)
{
    return Contract::delegateOptionLabel
        + QString::fromUtf8(" — use your own judgement and go with whatever best achieves the "
                            "goal; don't ask again. (Deciding: \"")
        + question.trimmed() + QStringLiteral("\")");
}

QString freeformAnswerLabel(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (TallowinKit::TextRules::graphemeCount(trimmed) <= labelLimit)
        return trimmed;
    // Keeps 119 graphemes to leave room for the "…". Cutting by graphemes avoids splitting an
    // emoji or a combined letter, and the second trim removes a space left at the cut, so the
    // result can be shorter than the limit.
    return TallowinKit::TextRules::graphemePrefix(trimmed, labelLimit - 1).trimmed()
        + QString::fromUtf8("…");
}

QList<DecisionOption> permissionAnswerOptions(const QStringList &ids)
{
    static const QList<DecisionOption> table {
        {QStringLiteral("approve"), QStringLiteral("Allow"),
         QStringLiteral("This one action goes ahead; the agent asks again next time.")},
        {QStringLiteral("allow_always"), QString::fromUtf8("Allow & don't ask again"),
         QStringLiteral("Goes ahead, and the same kind of action runs without asking from then "
                        "on.")},
        {QStringLiteral("deny"), QStringLiteral("Deny"),
         QStringLiteral("The action does not run; the agent is told and can try another way.")}};
    QList<DecisionOption> options;
    // The result follows the order of the given ids, not that of the table. Unknown ids and
    // repeats are passed over.
    for (const QString &given : ids) {
        const QString id = given.trimmed().toLower();
        const auto row = std::find_if(table.cbegin(), table.cend(),
                                      [&id](const DecisionOption &o) { return o.id == id; });
        if (row != table.cend()
            && std::none_of(options.cbegin(), options.cend(),
                            [&id](const DecisionOption &o) { return o.id == id; }))
            options.append(*row);
    }
    // Given "deny", " DENY " and "maybe", only one option is found, so the standard pair is
    // returned. The recursion ends after one step because both ids are rows of the table; renaming
    // either row would make it endless.
    if (options.size() < 2)
        return permissionAnswerOptions({QStringLiteral("approve"), QStringLiteral("deny")});
    return options;
}
