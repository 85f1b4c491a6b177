#pragma once

#include "discussion/orchestration_servicing.h"
#include "foundation/hook.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What an orchestration sheet's content shows: the placeholder while loading, the list (or
// the empty state) when ready, the error block with the failure's description.
struct OrchestrationSheetPhase
{
    enum class Kind { Failed, Loading, Ready };

    Kind kind = Kind::Loading;
    QString message; // the failure's description

    static OrchestrationSheetPhase failed(QString message) { return {Kind::Failed, message}; }
    static OrchestrationSheetPhase ready() { return {Kind::Ready, {}}; }

    bool operator==(const OrchestrationSheetPhase &) const = default;
};

// The decisions sheet's state: the records of a workspace (or of one discussion) loaded once
// per showing and again on "Refresh". Overlapping loads are not merged: the last to finish
// sets the list and the phase.
class DecisionsSheetModel : public QObject
{
    Q_OBJECT

public:
    DecisionsSheetModel(OrchestrationServicing &service, QString workspaceId,
                        std::optional<QString> discussionId, QObject *parent = nullptr);

    const QList<DecisionRecord> &decisions() const { return m_decisions; }
    const OrchestrationSheetPhase &phase() const { return m_phase; }

    QCoro::Task<> load();
    void reload();

    // A status of "superseded" in any letter case; every other status, empty included, binds.
    static bool isSuperseded(const DecisionRecord &record);
    // "Binding" or "Superseded".
    static QString badgeText(const DecisionRecord &record);
    // The rationale when present and not empty.
    static std::optional<QString> rationaleLine(const DecisionRecord &record);
    // "Supersedes <id>" when the replaced id is present and not empty.
    static std::optional<QString> supersedesLine(const DecisionRecord &record);

Q_SIGNALS:
    void changed();

private:
    void setPhase(OrchestrationSheetPhase phase);

    OrchestrationServicing &m_service;
    QString m_workspaceId;
    std::optional<QString> m_discussionId;
    QList<DecisionRecord> m_decisions;
    OrchestrationSheetPhase m_phase;
};

// The templates sheet's state: the workspace's templates and the one apply in flight. A
// successful apply calls `onApplied` and then `onClose`; a failed one shows the error block
// and keeps the sheet open.
class DispatchTemplatesSheetModel : public QObject
{
    Q_OBJECT

public:
    DispatchTemplatesSheetModel(OrchestrationServicing &service, QString workspaceId,
                                QString discussionId, Required<void()> onApplied,
                                Required<void()> onClose, QObject *parent = nullptr);

    const QList<DispatchTemplate> &templates() const { return m_templates; }
    const OrchestrationSheetPhase &phase() const { return m_phase; }
    const std::optional<QString> &applyingId() const { return m_applyingId; }
    bool applyEnabled() const { return !m_applyingId.has_value(); }

    QCoro::Task<> load();
    void reload();
    // Ignored while another apply is in flight.
    void apply(const DispatchTemplate &dispatchTemplate);

    // `to “<name>”`.
    static QString subtitle(const QString &discussionName);
    static std::optional<QString> purposeLine(const DispatchTemplate &dispatchTemplate);
    // The coordinator's agent id as stored, when present and not empty.
    static std::optional<QString> coordinatorChip(const DispatchTemplate &dispatchTemplate);
    // "1 role", "3 roles"; none without role assignments.
    static std::optional<QString> rolesChip(const DispatchTemplate &dispatchTemplate);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> doApply(QString templateId);

    OrchestrationServicing &m_service;
    QString m_workspaceId;
    QString m_discussionId;
    Required<void()> m_onApplied;
    Required<void()> m_onClose;
    QList<DispatchTemplate> m_templates;
    OrchestrationSheetPhase m_phase;
    std::optional<QString> m_applyingId;
};
