/*
 * Loads decision records and dispatch templates for two sheets and keeps a phase that tells the
 * view what to show. A load goes back to the loading phase, awaits the service, then publishes the
 * list or the failure. The model can be destroyed during an await, so each coroutine holds a
 * QPointer to it and leaves without touching members once that is null. Static helpers turn record
 * fields into display lines and treat empty text as missing.
 */
#include "orchestration_sheet_models.h"

#include <QPointer>

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

DecisionsSheetModel::DecisionsSheetModel(OrchestrationServicing &service, QString workspaceId,
                                         std::optional<QString> discussionId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspaceId(std::move(workspaceId))
    , m_discussionId(std::move(discussionId))
{ }

QCoro::Task<> DecisionsSheetModel::load()
{
    // A default phase is Loading, so this brings the placeholder back; the earlier records stay in
    // memory until a load succeeds.
    setPhase({});
    QPointer<DecisionsSheetModel> self(this);
    APIResult<QList<DecisionRecord>> result
        = co_await m_service.decisions(m_workspaceId, m_discussionId);
    if (!self)
        co_return;
    if (!result) {
        setPhase(OrchestrationSheetPhase::failed(result.error().errorDescription()));
        co_return;
    }
    // The list and the phase are both set before the one signal, so listeners see Ready together
    // with the new records.
    m_decisions = std::move(result).value();
    m_phase = OrchestrationSheetPhase::ready();
    Q_EMIT changed();
}

void DecisionsSheetModel::reload()
{
    // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
    // being awaited.
    load();
}

void DecisionsSheetModel::setPhase(OrchestrationSheetPhase phase)
{
    m_phase = std::move(phase);
    Q_EMIT changed();
}

bool DecisionsSheetModel::isSuperseded(const DecisionRecord &record)
{
    return record.status.toLower() == QLatin1String("superseded");
}

QString DecisionsSheetModel::badgeText(const DecisionRecord &record)
{
    return isSuperseded(record) ? QStringLiteral("Superseded") : QStringLiteral("Binding");
}

std::optional<QString> DecisionsSheetModel::rationaleLine(const DecisionRecord &record)
{
    return nonEmpty(record.rationale);
}

std::optional<QString> DecisionsSheetModel::supersedesLine(const DecisionRecord &record)
{
    // An empty id counts as none, so no line ends in a bare "Supersedes".
    if (const auto id = nonEmpty(record.supersedes))
        return QStringLiteral("Supersedes ") + *id;
    return std::nullopt;
}

DispatchTemplatesSheetModel::DispatchTemplatesSheetModel(OrchestrationServicing &service,
                                                         QString workspaceId, QString discussionId,
                                                         Required<void()> onApplied,
                                                         Required<void()> onClose, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspaceId(std::move(workspaceId))
    , m_discussionId(std::move(discussionId))
    , m_onApplied(std::move(onApplied))
    , m_onClose(std::move(onClose))
{ }

QCoro::Task<> DispatchTemplatesSheetModel::load()
{
    m_phase = {};
    Q_EMIT changed();
    QPointer<DispatchTemplatesSheetModel> self(this);
    APIResult<QList<DispatchTemplate>> result = co_await m_service.dispatchTemplates(m_workspaceId);
    if (!self)
        co_return;
    if (result) {
        m_templates = std::move(result).value();
        m_phase = OrchestrationSheetPhase::ready();
    } else {
        m_phase = OrchestrationSheetPhase::failed(result.error().errorDescription());
    }
    Q_EMIT changed();
}

void DispatchTemplatesSheetModel::reload()
{
    load();
}

void DispatchTemplatesSheetModel::apply(const DispatchTemplate &dispatchTemplate)
{
    // The id set below serves as the lock: it turns applyEnabled() off until doApply() clears it.
    if (m_applyingId)
        return;
    m_applyingId = dispatchTemplate.id;
    Q_EMIT changed();
    doApply(dispatchTemplate.id);
}

// The id is taken by value so that the coroutine owns its copy; a reload during the wait may
// replace the list the template came from.
QCoro::Task<> DispatchTemplatesSheetModel::doApply(QString templateId)
{
    QPointer<DispatchTemplatesSheetModel> self(this);
    const APIResult<void> result
        = co_await m_service.applyDispatchTemplate(m_workspaceId, templateId, m_discussionId);
    if (!self)
        co_return;
    if (result) {
        // Either callback may close the sheet and take this model with it.
        const auto onApplied = m_onApplied;
        // The local copies live in the coroutine frame, so a callback that deletes the model does
        // not destroy the function object while it is still running.
        const auto onClose = m_onClose;
        // The order is fixed: onApplied first, and onClose only if the model is still there
        // afterwards.
        onApplied();
        if (self)
            onClose();
        if (!self)
            co_return;
    } else {
        // The failure takes the place of Ready while the loaded templates are kept; a new load
        // brings the list back.
        m_phase = OrchestrationSheetPhase::failed(result.error().errorDescription());
    }
    // Success and failure both get here if the model is alive, so another apply can start.
    m_applyingId.reset();
    Q_EMIT changed();
}

QString DispatchTemplatesSheetModel::subtitle(const QString &discussionName)
{
    return QStringLiteral("to \u201C") + discussionName + QStringLiteral("\u201D");
}

std::optional<QString>
DispatchTemplatesSheetModel::purposeLine(const DispatchTemplate &dispatchTemplate)
{
    return nonEmpty(dispatchTemplate.purpose);
}

std::optional<QString>
DispatchTemplatesSheetModel::coordinatorChip(const DispatchTemplate &dispatchTemplate)
{
    return nonEmpty(dispatchTemplate.coordinatorAgentId);
}

std::optional<QString>
DispatchTemplatesSheetModel::rolesChip(const DispatchTemplate &dispatchTemplate)
{
    const qsizetype count = dispatchTemplate.roleAssignments.size();
    if (count == 0)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" role") + (count == 1 ? "" : "s");
}
