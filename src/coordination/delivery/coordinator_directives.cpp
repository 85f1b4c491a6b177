/*
 * Carries out the commands found in a reply and builds the text that is shown in its place.
 * readReply splits the reply into tool calls, directives and plain lines; the calls run first,
 * then the directives, each finished before the next starts. Their results gather as printed
 * outputs or as short receipts, which are joined to the plain lines at the end. A reply without
 * commands reaches none of the services and is only checked for claims that nothing backs.
 */
#include "coordinator_directives.h"

#include "agent_control_actions.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/responders/coordinator_tool_executor.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/supervision_texts.h"
#include "directive_grammar.h"
#include "foundation/text_trimming.h"
#include "realtime/subscription_servicing.h"

#include <QPointer>

using DirectiveGrammar::Directive;

namespace {

struct ReadReply
{
    QList<std::pair<QString, QString>> toolCalls;
    QList<Directive> directives;
    QStringList plainLines;
};

// Order is kept within each kind but not between kinds: a directive written above a CALL line
// still runs after it.
ReadReply readReply(const QString &stripped)
{
    ReadReply read;
    for (const QString &raw : stripped.split(u'\n')) {
        const QString line = trimSpacesAndTabs(raw);
        const QRegularExpressionMatch call = DirectiveGrammar::callLinePattern().match(line);
        // A call naming a tool outside the catalogue is not run; it is tried as a directive and
        // otherwise stays visible in the prose.
        if (call.hasMatch() && CoordinatorToolExecutor::catalogue().contains(call.captured(1))) {
            read.toolCalls.append({call.captured(1),
                                   DirectiveGrammar::toolCallArguments(
                                       call.captured(1), call.captured(2).trimmed())});
            continue;
        }
        if (const std::optional<Directive> directive = DirectiveGrammar::parseDirective(line)) {
            read.directives << *directive;
            continue;
        }
        // The untrimmed line is kept, so the indentation of lists and code survives.
        read.plainLines << raw;
    }
    return read;
}

// The parameters are taken by value because a coroutine keeps its own copies across co_await,
// where a reference could outlive its argument. The services struct still holds references, so the
// objects behind it must live until the task ends.
QCoro::Task<QStringList> assignRoles(CoordinatorDirectiveServices services, QString argument,
                                     std::optional<QString> scope)
{
    const QStringList parts = argument.split(QStringLiteral("->"));
    // Exactly one arrow is needed: "Ada -> planning, UX-Design" gives the roles "planning" and
    // "ux-design", while no arrow or two of them does nothing and leaves no receipt.
    if (parts.size() != 2)
        co_return QStringList();
    QStringList roles;
    for (const QString &piece : parts.at(1).split(u',')) {
        if (const QString role = trimSpacesAndTabs(piece).toLower(); !role.isEmpty())
            roles << role;
    }
    const QList<AgentControlActions::Target> targets
        = services.controlActions.resolveTargets(parts.at(0), std::nullopt, scope);
    if (roles.isEmpty() || targets.isEmpty())
        co_return QStringList();
    QStringList assigned;
    QStringList failed;
    for (const AgentControlActions::Target &target : targets) {
        // One failure doesn't end the loop. Names are sorted by outcome, so a mixed result gives
        // two receipts, one for the agents that got the roles and one for the others.
        const APIResult<void> set
            = co_await services.subscriptions.setRoles(services.workspaceId, target.agentId, roles);
        if (set) {
            assigned << target.name;
            continue;
        }
        failed << target.name;
        services.telemetry.diag(QStringLiteral("[directive] assign roles to ") + target.agentId
                                + QStringLiteral(" failed: ") + set.error().errorDescription());
    }
    QStringList actions;
    const QString joined = roles.join(QStringLiteral(", "));
    if (!assigned.isEmpty())
        actions << QStringLiteral("assigned ") + joined + QStringLiteral(" to ")
                + naturalList(assigned);
    if (!failed.isEmpty())
        actions << QStringLiteral("could not assign ") + joined + QStringLiteral(" to ")
                + naturalList(failed);
    co_return actions;
}

QCoro::Task<std::optional<QString>> createTask(CoordinatorDirectiveServices services,
                                               QString argument, std::optional<QString> room)
{
    QStringList parts = argument.split(u'|');
    // Splitting always gives at least one part, so takeFirst has something to take even from an
    // empty argument.
    const QString title = trimSpacesAndTabs(parts.takeFirst());
    if (title.isEmpty())
        co_return std::nullopt;
    std::optional<QString> details;
    // Only the first bar separates: "Fix login | steps | notes" gives the title "Fix login" and
    // the details "steps | notes".
    if (const QString rest = trimSpacesAndTabs(parts.join(u'|')); !rest.isEmpty())
        details = rest;
    const APIResult<std::optional<QString>> created
        = co_await services.subscriptions.createTask(services.workspaceId, title, details);
    // A failed creation still returns a receipt, so the reader learns of it; only a missing title
    // returns nothing.
    if (!created) {
        services.telemetry.diag(QStringLiteral("[directive] create task “") + title
                                + QStringLiteral("” failed: ")
                                + created.error().errorDescription());
        co_return QStringLiteral("could not create task “") + title + QStringLiteral("”");
    }
    // The task already exists here, so a failed attachment changes only the wording of the
    // receipt.
    const bool attached = co_await services.tools.attachTask(created.value(), room);
    co_return QStringLiteral("created task “") + title + QStringLiteral("”")
        + (attached ? QStringLiteral(" and attached to the board") : QString());
}

} // namespace

QCoro::Task<QString> executeDirectives(CoordinatorDirectiveServices services, QString reply,
                                       std::optional<QString> scope, std::optional<QString> room,
                                       QStringList confirmations, bool didExecute)
{
    const QString stripped = DirectiveGrammar::stripToolFences(reply);
    const ReadReply read = readReply(stripped);
    if (read.toolCalls.isEmpty() && read.directives.isEmpty()) {
        // When the caller has already run tools, its confirmations back the prose, so the claim
        // check is skipped.
        if (didExecute)
            co_return DirectiveGrammar::appendActionReceipts(stripped, confirmations);
        co_return DirectiveGrammar::claimsLifecycleAction(stripped) ? lifecycleClaimWarning
                                                                    : stripped;
    }

    QStringList outputs;
    QStringList actions;
    CoordinatorToolExecutor::ExecutionLog log;
    for (const auto &[tool, arguments] : read.toolCalls) {
        const QString result = co_await services.tools.execute(tool, arguments, scope, room, &log);
        if (const std::optional<QString> text = DirectiveGrammar::renderToolResult(tool, result);
            text && !text->isEmpty())
            outputs << *text;
    }
    // All calls write into the one log, which is read after the last of them, so tool receipts
    // come before directive receipts.
    actions << log.confirmations;

    CoordinatorDirectory &directory = services.directory;
    // Worked out once, after the tool calls, and shared by the directives; only TASK uses the
    // plain room instead.
    const std::optional<QString> effectiveScope
        = directory.roomIdWithCastTeam(scope, room, directory.canonicalScope(scope));
    // Stays empty when the scope has no coordinator; otherwise its id goes to wake, stop and
    // restart as the agent to exclude. ASSIGN doesn't receive it.
    std::optional<QString> excluded;
    if (const std::optional<CoordinatorInfo> coordinator = directory.coordinator(effectiveScope))
        excluded = coordinator->agentID;

    AgentControlActions &control = services.controlActions;
    for (const Directive &directive : read.directives) {
        const QString &keyword = directive.keyword;
        if (keyword == u"WAKE" || keyword == u"START") {
            const QStringList started = control.wake(directive.argument, excluded, effectiveScope);
            // An empty result adds no receipt, which is what lets the claim check at the end
            // notice that nothing happened.
            if (!started.isEmpty())
                actions << QStringLiteral("starting ") + naturalList(started);
        } else if (keyword == u"SHUTDOWN" || keyword == u"STOP") {
            const QStringList stopped = control.stop(directive.argument, excluded, effectiveScope);
            if (!stopped.isEmpty())
                actions << QStringLiteral("shutting down ") + naturalList(stopped);
        } else if (keyword == u"RESTART") {
            const QStringList restarted
                = co_await control.restart(directive.argument, excluded, effectiveScope);
            if (!restarted.isEmpty())
                actions << QStringLiteral("restarting ") + naturalList(restarted);
        } else if (keyword == u"ASSIGN") {
            actions << co_await assignRoles(services, directive.argument, effectiveScope);
        } else if (keyword == u"TASK") {
            if (const std::optional<QString> action
                = co_await createTask(services, directive.argument, room))
                actions << *action;
        }
    }

    // Removed command lines can leave blank lines at either end, hence the trim. Outputs follow
    // after an empty line, or stand alone when no prose is left.
    QString body = read.plainLines.join(u'\n').trimmed();
    if (!outputs.isEmpty()) {
        const QString printed = outputs.join(QStringLiteral("\n\n"));
        body = body.isEmpty() ? printed : body + QStringLiteral("\n\n") + printed;
    }
    const QStringList receipts = confirmations + actions;
    if (!receipts.isEmpty())
        co_return DirectiveGrammar::appendActionReceipts(body, receipts);
    // Reached only without receipts. A WAKE line that started nobody, beside prose saying an agent
    // was started, ends in the warning; a printed tool result or an earlier tool run by the caller
    // keeps the prose.
    if (!didExecute && outputs.isEmpty() && DirectiveGrammar::claimsLifecycleAction(body))
        co_return lifecycleClaimWarning;
    co_return body;
}
