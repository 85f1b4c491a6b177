/*
 * Turns the signals gathered about one agent into coded findings, and renders a finding as a
 * sentence or as JSON. HostAgentSignals::findings() first adds the conditions that can occur
 * together, then at most one finding about the agent's turn. The codes are the link to the
 * coordination contract, which supplies the phrase for headline() and decides in anyFault()
 * whether a finding is actionable.
 */
#include "host_diagnosis_findings.h"

#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The prompt has to equal a wall's label exactly; any other prompt gets the general code.
QString wallCode(const QString &prompt)
{
    using TerminalStallDiagnosis::PermanentWall;
    if (prompt == TerminalStallDiagnosis::label(PermanentWall::UsageLimit))
        return QStringLiteral("tool_usage_limit");
    if (prompt == TerminalStallDiagnosis::label(PermanentWall::ToolTooOld))
        return QStringLiteral("tool_too_old");
    return QStringLiteral("terminal_wall");
}

} // namespace

QString DiagnosticFinding::headline() const
{
    const QString phrase = Contract::findingText(code).value_or(QStringLiteral("needs a look"));
    // The most specific name wins. A subject "Builder" with the detail "2 h" and a code without a
    // phrase gives "Builder needs a look (2 h)."
    QString who = QStringLiteral("Something");
    if (present(subject))
        who = *subject;
    else if (taskId)
        who = QStringLiteral("A card");
    else if (agentId)
        who = QStringLiteral("An agent");
    if (present(detail))
        return who + u' ' + phrase + QStringLiteral(" (") + *detail + QStringLiteral(").");
    return who + u' ' + phrase + u'.';
}

QJsonObject DiagnosticFinding::payload() const
{
    QJsonObject fields {{QStringLiteral("code"), code}};
    // Pointers to the members avoid copying the optionals, hence the double dereference below: one
    // for the pointer, one for the optional.
    const std::pair<const char *, const std::optional<QString> *> optional[] {
        {"agent_id", &agentId}, {"task_id", &taskId}, {"subject", &subject}, {"detail", &detail}};
    for (const auto &[key, value] : optional) {
        if (present(*value))
            fields.insert(QLatin1String(key), **value);
    }
    return fields;
}

bool DiagnosticFinding::anyFault(const QList<DiagnosticFinding> &findings)
{
    return std::any_of(findings.cbegin(), findings.cend(), [](const DiagnosticFinding &finding) {
        return Contract::isActionableFinding(finding.code);
    });
}

QList<DiagnosticFinding> HostAgentSignals::findings() const
{
    // An empty name becomes no subject, so headline() falls back to "An agent".
    const std::optional<QString> subject
        = displayName.isEmpty() ? std::nullopt : std::optional<QString>(displayName);
    const auto finding = [&](const QString &code) {
        return DiagnosticFinding {code, agentId, std::nullopt, subject, std::nullopt};
    };
    using Kind = TerminalStallReading::Kind;
    QList<DiagnosticFinding> found;
    if (stallReading && stallReading->kind == Kind::AwaitingInput) {
        DiagnosticFinding wall = finding(wallCode(stallReading->text));
        wall.detail = stallReading->text;
        found << wall;
    }
    if (staleWorkspace)
        found << finding(QStringLiteral("stale_workspace"));
    if (credentialUnreachable)
        found << finding(QStringLiteral("credential_unreachable"));
    // When the turn cannot be seen, its reading says nothing reliable about progress, so the turn
    // checks below are skipped.
    if (unobserved) {
        found << finding(QStringLiteral("lost_sight"));
        return found;
    }
    if (!stallReading)
        return found;
    // Work that is not stale adds nothing, and a prompt awaiting input was already reported above.
    if (stallReading->kind == Kind::Working && workStale)
        found << finding(QStringLiteral("working_no_progress"));
    else if (stallReading->kind == Kind::PrintedWithoutPublishing)
        found << finding(QStringLiteral("printed_not_published"));
    else if (stallReading->kind == Kind::IdleAtPrompt)
        found << finding(QStringLiteral("idle_at_prompt"));
    return found;
}
