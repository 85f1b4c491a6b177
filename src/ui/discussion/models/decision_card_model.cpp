/*
 * Keeps the state of one decision card and derives its texts, option rows and object names from
 * the request. The prefix of the request id decides who the card appears to come from and whether
 * it takes answers beyond the listed options. Hovering and submitting change the state and emit
 * changed(), so a view needs to read it again after each signal. A choice goes to the callback
 * given at construction, and a refused one leaves the card ready for another try.
 */
#include "decision_card_model.h"

#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/accessibility_ids.h"

namespace Contract = TallowinKit::CoordinationContract;

namespace {

const DecisionOption &handBack()
{
    static const DecisionOption option {
        Contract::delegateOptionId, Contract::delegateOptionLabel,
        QStringLiteral("Hand it back to the agent to pick the best option for the goal")};
    return option;
}

// The bare prefix, or the prefix followed by blanks alone, does not count, so such a request keeps
// the hand-back row and the write-in.
bool isNonBlankPermissionAsk(const QString &requestId)
{
    return requestId.startsWith(Contract::permissionKeyPrefix)
        && !requestId.mid(Contract::permissionKeyPrefix.size()).trimmed().isEmpty();
}

} // namespace

DecisionCardModel::DecisionCardModel(ParsedDecisionRequest request, Choose onChoose,
                                     QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_onChoose(std::move(onChoose))
{ }

QString DecisionCardModel::sourceLabel(const ParsedDecisionRequest &request,
                                       const QList<DiscussionAgent> &roster)
{
    if (request.requestId.startsWith(Contract::resumeKeyPrefix)
        || request.requestId.startsWith(Contract::kickoffKeyPrefix))
        return QStringLiteral("Dizuri");
    // A card request that names an agent falls through and is labelled with that agent's name.
    if (request.requestId.startsWith(Contract::cardKeyPrefix) && request.agentId.isEmpty())
        return QStringLiteral("Board");
    const QString name = WorkspaceRosterStore::displayName(request.agentId, roster)
                             .value_or(QStringLiteral("Unknown agent"));
    if (request.needs == QLatin1String("decision"))
        return name;
    // From an agent shown as "Ada", needs "design-review" gives "Ada · needs design review". The
    // text is copied first because replace() edits in place.
    return name + QStringLiteral(" \u00B7 needs ") + QString(request.needs).replace(u'-', u' ');
}

bool DecisionCardModel::offersHandBack(const ParsedDecisionRequest &request)
{
    return !request.requestId.startsWith(Contract::cardKeyPrefix)
        && !isNonBlankPermissionAsk(request.requestId);
}

QList<DecisionOption> DecisionCardModel::rows(const ParsedDecisionRequest &request)
{
    QList<DecisionOption> out = request.options;
    if (offersHandBack(request))
        out.append(handBack());
    return out;
}

QString DecisionCardModel::failureText()
{
    return QStringLiteral("Couldn't record your choice. Try again.");
}

bool DecisionCardModel::isPermissionAsk() const
{
    return isNonBlankPermissionAsk(m_request.requestId);
}

bool DecisionCardModel::showsWriteIn() const
{
    return !m_submitting && !isPermissionAsk();
}

bool DecisionCardModel::isHighlighted(const QString &optionId) const
{
    // The submitted row stays lit after the pointer leaves it, until the answer is in.
    return m_hovered == optionId || m_submitting == optionId;
}

void DecisionCardModel::hoverEnter(const QString &optionId)
{
    if (m_hovered == optionId)
        return;
    m_hovered = optionId;
    Q_EMIT changed();
}

void DecisionCardModel::hoverLeave(const QString &optionId)
{
    // A leave that arrives after the next row's enter leaves that row alone.
    if (m_hovered != optionId)
        return;
    m_hovered.reset();
    Q_EMIT changed();
}

void DecisionCardModel::choose(const DecisionOption &option)
{
    // One choice at a time: doChoose() sets m_submitting before it first suspends, so a second
    // click is dropped here.
    if (m_submitting)
        return;
    doChoose(option);
}

// Takes the option by value, since the caller's reference may be gone by the time the coroutine
// resumes.
QCoro::Task<> DecisionCardModel::doChoose(DecisionOption option)
{
    m_submitting = option.id;
    m_failed = false;
    Q_EMIT changed();
    // The card may be deleted during the wait, so no member is touched afterwards until this
    // pointer is checked.
    QPointer<DecisionCardModel> self(this);
    const bool recorded = co_await m_onChoose(option);
    if (!self)
        co_return;
    // Cleared on failure too, otherwise choose() would ignore every retry.
    m_submitting.reset();
    if (!recorded)
        m_failed = true;
    Q_EMIT changed();
}

QString DecisionCardModel::objectName() const
{
    return QStringLiteral("decision.") + accessibilitySlug(m_request.requestId);
}

QString DecisionCardModel::optionObjectName(const QString &optionId) const
{
    return objectName() + QStringLiteral(".option.") + accessibilitySlug(optionId);
}

QString DecisionCardModel::writeInObjectName() const
{
    return objectName() + QStringLiteral(".writeInstead");
}

QString DecisionCardModel::accessibleName() const
{
    return QStringLiteral("Decision needed: ") + m_request.question;
}

QString DecisionCardModel::optionAccessibleName(const DecisionOption &option)
{
    return option.detail ? option.label + QStringLiteral(". ") + *option.detail : option.label;
}

std::optional<QString>
DecisionQueueHeader::remainingText(const DiscussionDecisions::DecisionQueue &queue)
{
    if (queue.waiting.isEmpty())
        return std::nullopt;
    return QString::number(queue.waiting.size()) + QStringLiteral(" more waiting");
}

bool DecisionQueueHeader::showsSkip(const DiscussionDecisions::DecisionQueue &queue)
{
    // Skipping needs both a current request to leave and another one to move on to.
    return !queue.waiting.isEmpty() && queue.current.has_value();
}
