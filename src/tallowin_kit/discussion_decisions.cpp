/*
 * Reads decision requests and answers out of events, works out which questions still wait for the
 * person, and builds the texts and stamps of replies. Requests come from request, answers from
 * answersByRequest and settled permissions from decidedPermissionIDs; openHumanRequests combines
 * the three, and queue orders what remains. Parsing normalises ids, addressees and needs once, so
 * later steps can compare them exactly. The functions keep no state between calls, and the caller
 * holds the event list and the skipped ids.
 */
#include "discussion_decisions.h"

#include "coordination_contract.h"
#include "text_rules.h"

#include <algorithm>

namespace TallowinKit {

namespace Contract = CoordinationContract;

// The exact comparison relies on request having passed the addressee through
// DecisionAddressing::normalize. A request built by hand with "Human" would not match.
bool DecisionRequest::isForHuman() const
{
    return to == Contract::humanRole;
}

bool DecisionRequest::isCardQuestion() const
{
    return requestId.startsWith(Contract::cardKeyPrefix);
}

// "perm: 42" gives "42". A bare "perm:" gives nothing, so the request is treated as an ordinary
// question that any answer settles.
std::optional<QString> DecisionRequest::permissionRequestID() const
{
    if (!requestId.startsWith(Contract::permissionKeyPrefix))
        return std::nullopt;
    const QString rest = requestId.mid(Contract::permissionKeyPrefix.size()).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

bool DecisionRequest::isKickoff() const
{
    return requestId.startsWith(Contract::kickoffKeyPrefix);
}

bool DecisionRequest::isResume() const
{
    return requestId.startsWith(Contract::resumeKeyPrefix);
}

// The callback is not called for kickoff and resume questions, whose agent id may therefore be one
// it cannot resolve.
QString DecisionRequest::askerName(const std::function<QString(const QString &)> &nameOfAgent) const
{
    if (isKickoff() || isResume())
        return dizuriName;
    return nameOfAgent(agentId);
}

QVariantMap DecisionAnswerStamp::payload() const
{
    return {{QStringLiteral("request_id"), requestId},
            {QStringLiteral("option_id"), optionId},
            {QStringLiteral("label"), label}};
}

namespace DecisionAddressing {

// " Agent:Foo " becomes "agent:foo". Anything unrecognised, including empty text and "agent:"
// without an id, falls back to "human", so a badly addressed question still reaches the person.
QString normalize(const QString &addressee)
{
    const QString normal = addressee.trimmed().toLower();
    if (normal == Contract::coordinatorRole)
        return normal;
    if (normal.startsWith(Contract::agentKeyPrefix)) {
        const QString rest = TextRules::trimmedBlanks(normal.mid(Contract::agentKeyPrefix.size()));
        if (!rest.isEmpty())
            return Contract::agentKeyPrefix + rest;
    }
    return Contract::humanRole;
}

} // namespace DecisionAddressing

namespace DiscussionDecisions {

namespace {
QString trimmedString(const std::optional<JSONValue> &object, const QString &key)
{
    return stringMember(object, key).value_or(QString()).trimmed();
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

// Trims and lower-cases before the lookup, so " Decision" and "decision" give the same result; an
// unknown or empty need becomes "decision".
QString normalizedNeed(const QString &need)
{
    const QString normal = need.trimmed().toLower();
    if (Contract::decisionNeeds().contains(normal))
        return normal;
    return QStringLiteral("decision");
}

// A missing question, a missing option array or too few usable options rejects the whole request.
// A single bad option is only dropped, and missing ids are filled from the event.
std::optional<DecisionRequest> request(const CoordinationEvent &event)
{
    if (!event.payload)
        return std::nullopt;
    const auto body = (*event.payload)[requestKey];
    if (!body || !body->isObject())
        return std::nullopt;
    DecisionRequest request;
    request.question = trimmedString(body, QStringLiteral("question"));
    if (request.question.isEmpty())
        return std::nullopt;
    const auto options = (*body)[QStringLiteral("options")];
    const auto elements = options ? options->arrayValue() : std::nullopt;
    if (!elements)
        return std::nullopt;
    // The limit counts kept options, not elements read. With one bad element among six, all five
    // good ones are still kept.
    for (qsizetype i = 0; i < elements->size() && request.options.size() < maxOptions; ++i) {
        // Wrapped in an optional because that is the type trimmedString takes.
        const auto element = std::optional((*elements)[i]);
        if (!element->isObject())
            continue;
        DecisionOption option;
        option.label = trimmedString(element, QStringLiteral("label"));
        if (option.label.isEmpty())
            continue;
        option.id = trimmedString(element, QStringLiteral("id"));
        // Numbered by position in the sent array, starting at 1 and counting dropped elements. An
        // option without an id in third place becomes "opt_3" even if the second was dropped.
        if (option.id.isEmpty())
            option.id = QStringLiteral("opt_%1").arg(i + 1);
        option.detail = nonEmpty(trimmedString(element, QStringLiteral("detail")));
        // Ids must be unique within a request, since an answer names its option by id alone. The
        // first option with an id wins.
        const bool taken = std::any_of(request.options.begin(), request.options.end(),
                                       [&](const auto &kept) { return kept.id == option.id; });
        if (!taken)
            request.options.append(option);
    }
    // Checked after filtering, so three sent options of which two share an id still pass, while
    // two with the same id do not.
    if (request.options.size() < minOptions)
        return std::nullopt;
    request.requestId = trimmedString(body, QStringLiteral("id"));
    // Falls back to the event's own id. Without either id an answer could not be matched to the
    // question, so the request is rejected.
    if (request.requestId.isEmpty())
        request.requestId = event.id;
    if (request.requestId.isEmpty())
        return std::nullopt;
    request.agentId = trimmedString(body, QStringLiteral("agent_id"));
    if (request.agentId.isEmpty())
        request.agentId = event.source;
    request.taskId = nonEmpty(trimmedString(body, QStringLiteral("task_id")));
    const QString recommended = trimmedString(body, QStringLiteral("recommended"));
    // Set only when it names a kept option, so a recommendation for a dropped option disappears.
    // Empty text never matches, because kept ids are not empty.
    if (std::any_of(request.options.begin(), request.options.end(),
                    [&](const auto &option) { return option.id == recommended; }))
        request.recommended = recommended;
    request.to = DecisionAddressing::normalize(
        stringMember(body, QStringLiteral("to")).value_or(QString()));
    request.needs = normalizedNeed(stringMember(body, QStringLiteral("needs")).value_or(QString()));
    return request;
}

// Both ids are required. The label may be empty, in which case answerSummary shows the option id
// instead.
std::optional<DecisionAnswer> answer(const CoordinationEvent &event)
{
    if (!event.payload)
        return std::nullopt;
    const auto body = (*event.payload)[answerKey];
    if (!body || !body->isObject())
        return std::nullopt;
    DecisionAnswer answer;
    answer.requestId = trimmedString(body, QStringLiteral("request_id"));
    answer.optionId = trimmedString(body, QStringLiteral("option_id"));
    if (answer.requestId.isEmpty() || answer.optionId.isEmpty())
        return std::nullopt;
    answer.label = trimmedString(body, QStringLiteral("label"));
    if (event.actor_id && !event.actor_id->isEmpty())
        answer.answeredBy = event.actor_id;
    return answer;
}

// insert replaces an earlier value, so the last answer in list order wins. Sequence numbers are
// not consulted, so the caller's order of events matters.
QHash<QString, DecisionAnswer> answersByRequest(const QList<CoordinationEvent> &events)
{
    QHash<QString, DecisionAnswer> answers;
    for (const auto &event : events) {
        if (auto read = answer(event))
            answers.insert(read->requestId, *read);
    }
    return answers;
}

QSet<QString> decidedPermissionIDs(const QList<CoordinationEvent> &events)
{
    QSet<QString> ids;
    for (const auto &event : events) {
        if (event.type != Contract::permissionDecidedEvent)
            continue;
        if (auto id = stringMember(event.payload, QStringLiteral("permission_request_id")))
            ids.insert(*id);
    }
    return ids;
}

// An ordinary question is settled by any answer. A permission question needs one of the permission
// answers, so free text sent in reply leaves it open.
bool settles(const DecisionRequest &request, const std::optional<DecisionAnswer> &answer)
{
    if (!answer)
        return false;
    if (!request.isPermissionQuestion())
        return true;
    return Contract::permissionAnswers().contains(answer->optionId.trimmed().toLower());
}

// Keeps the order of the incoming requests. A permission question can also close without an answer
// here, when its id is among the decided permissions.
QList<DecisionRequest> openHumanRequests(const QList<DecisionRequest> &requests,
                                         const QHash<QString, DecisionAnswer> &answers,
                                         const QSet<QString> &decidedPermissions)
{
    QList<DecisionRequest> open;
    QSet<QString> taken;
    for (const auto &request : requests) {
        if (request.to != Contract::humanRole)
            continue;
        const auto it = answers.constFind(request.requestId);
        if (settles(request, it == answers.constEnd() ? std::nullopt : std::optional(*it)))
            continue;
        const auto permission = request.permissionRequestID();
        if (permission && decidedPermissions.contains(*permission))
            continue;
        // Of several open requests with the same id, the first is kept. The test comes after the
        // addressee check, so a copy addressed to someone else does not hide the person's copy.
        if (taken.contains(request.requestId))
            continue;
        taken.insert(request.requestId);
        open.append(request);
    }
    return open;
}

// Puts kickoff and resume questions first, then the others, then whatever was skipped. With
// requests A, B, C and skipped [C, A], the current one is B and C, A wait.
DecisionQueue queue(const QList<DecisionRequest> &requests, const QStringList &skipped)
{
    QList<DecisionRequest> combined;
    for (const auto &request : requests) {
        if (request.isResume() || request.isKickoff())
            combined.append(request);
    }
    for (const auto &request : requests) {
        if (!request.isResume() && !request.isKickoff())
            combined.append(request);
    }
    QList<DecisionRequest> fresh;
    QList<DecisionRequest> skippedOnes;
    // Being skipped outweighs the kickoff and resume priority, so a skipped kickoff also moves to
    // the back.
    for (const auto &request : combined)
        (skipped.contains(request.requestId) ? skippedOnes : fresh).append(request);
    // Orders by position in the skipped list, so the question skipped longest ago returns first if
    // the caller appends new skips at the end.
    std::stable_sort(skippedOnes.begin(), skippedOnes.end(), [&](const auto &a, const auto &b) {
        return skipped.indexOf(a.requestId) < skipped.indexOf(b.requestId);
    });
    fresh.append(skippedOnes);
    if (fresh.isEmpty())
        return DecisionQueue::empty();
    DecisionQueue result;
    // takeFirst needs a non-empty list, which the check above ensures. It also removes the item,
    // so current does not appear again in waiting.
    result.current = fresh.takeFirst();
    result.waiting = fresh;
    return result;
}

// Returns nothing for zero or a negative count, which lets the caller leave the label out.
std::optional<QString> waitingLabel(qsizetype count)
{
    if (count < 1)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" more waiting");
}

QString answerSummary(const DecisionAnswer &answer, const std::optional<QString> &currentUserID)
{
    // An empty user id never counts as a match, so an answer without a known author is not
    // credited to the person.
    const bool own = currentUserID && !currentUserID->isEmpty() && answer.answeredBy
        && *answer.answeredBy == *currentUserID;
    // Tested before the label is used, so a handed-back answer gets this wording whatever label it
    // carries.
    if (answer.optionId == delegateOptionId)
        return own ? QStringLiteral("You handed this back")
                   : QStringLiteral("Handed back to the agent");
    const QString shown = answer.label.isEmpty() ? answer.optionId : answer.label;
    return (own ? QStringLiteral("You chose: ") : QStringLiteral("Answered: ")) + shown;
}

QString answerMessage(const QString &text, const QString &label)
{
    return text + QStringLiteral(" — answering \"") + label.trimmed() + u'"';
}

// The question is quoted in the message so that the agent can tell which decision was handed back.
QString delegateMessage(const QString &question)
{
    return delegateLabel
        + QStringLiteral(" — use your own judgement and go with whatever best achieves the goal; "
                         "don't ask again. (Deciding: \"")
        + question.trimmed() + QStringLiteral("\")");
}

DecisionOption delegateOption()
{
    return {delegateOptionId, delegateLabel,
            QStringLiteral("Hand it back to the agent to pick the best option for the goal")};
}

// Shortens by graphemes, so a combined emoji is not cut in half. A text of 121 graphemes becomes
// its first 119 plus the ellipsis, 120 in all; the second trim removes a space left before the
// ellipsis.
QString normalizedFreeform(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (TextRules::graphemeCount(trimmed) <= freeformLimit)
        return trimmed;
    return TextRules::graphemePrefix(trimmed, freeformLimit - 1).trimmed() + QStringLiteral("…");
}

// Makes a stamp only while the request is still in the open list, so typed text is not attached to
// a question that is already closed. Blank text gives no stamp either.
std::optional<DecisionAnswerStamp> freeformStamp(const std::optional<QString> &requestID,
                                                 const QStringList &openRequestIDs,
                                                 const QString &text)
{
    if (!requestID || requestID->isEmpty() || !openRequestIDs.contains(*requestID))
        return std::nullopt;
    const QString label = normalizedFreeform(text);
    if (label.isEmpty())
        return std::nullopt;
    return DecisionAnswerStamp {*requestID, freeformOptionId, label};
}

} // namespace DiscussionDecisions

} // namespace TallowinKit
