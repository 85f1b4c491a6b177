/*
 * Turns the facts gathered about an agent's work into one plain-text recap, and supplies the
 * helpers that shape its lines. The prompt starts with a lead and adds each section whose trimmed
 * content is not empty, in a fixed order that decides what survives the final cut. Card texts come
 * from openCards and the steps text from stepsLine. Both are put in the inputs beforehand, so
 * building the prompt does no reading of its own.
 */
#include "agents/recycler/context_handoff.h"

#include "agents/terminal/terminal_text.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/task_status.h"

#include <QRegularExpression>

const QString ContextHandoffInputs::recycleLead = QStringLiteral(
    "Your previous session was recycled because its context window was nearly full. You are "
    "continuing the same work as the same agent \u2014 this is a fresh session, not a new "
    "assignment. Recap of where you were:");

const QString ContextHandoffInputs::resumeLead = QStringLiteral(
    "Your previous session ended when Dizuri was quit or restarted \u2014 not because you "
    "finished, and not on your own. You are continuing the same work as the same agent; this is "
    "a fresh session, not a new assignment. Recap of where you were:");

QString ContextHandoffInputs::coordinatorLine(const QString &scope)
{
    return QStringLiteral("You are the COORDINATOR of ") + scope
        + QStringLiteral(". Do not wait to be assigned work \u2014 coordination is yours already: "
                         "read the board and the recent messages now, dispatch the open cards to "
                         "the team, and keep the room moving.");
}

namespace {

// Cut to `limit` characters, the last one "…".
QString cutWithEllipsis(const QString &text, qsizetype limit)
{
    // The UTF-16 size is never below the character count, so short texts pass on the cheap test
    // and only longer ones are counted.
    if (text.size() <= limit || TerminalText::characterCount(text) <= limit)
        return text;
    return TerminalText::head(text, limit - 1) + QStringLiteral("\u2026");
}

std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString handoffList(const QString &header, const QStringList &items, bool lastItems,
                    qsizetype count)
{
    QStringList kept;
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    if (kept.isEmpty())
        return {};
    // Trimming and dropping blanks comes first, so blank items use up none of the count. With 10
    // messages and a count of 8, mid(2) keeps the newest 8; for cards and commitments the first 6
    // stay.
    kept = lastItems ? kept.mid(qMax<qsizetype>(0, kept.size() - count)) : kept.mid(0, count);
    QStringList lines {header};
    for (const QString &item : kept)
        lines.append(QStringLiteral("- ") + ContextHandoff::clipLine(item, 240));
    return lines.join(u'\n');
}

} // namespace

QString ContextHandoffInputs::prompt(const QString &lead, qsizetype budget) const
{
    QStringList sections {lead};
    if (const auto scope = trimmedText(coordinatorScopeName))
        sections.append(coordinatorLine(*scope));
    if (const auto text = trimmedText(objective))
        sections.append(QStringLiteral("Room objective: ") + ContextHandoff::clipLine(*text, 240));
    if (const auto text = trimmedText(trackRecordLine))
        sections.append(ContextHandoff::clipLine(*text, 240));
    if (const QString cards = handoffList(QStringLiteral("Your open tasks:"), openCards, false, 6);
        !cards.isEmpty()) {
        sections.append(cards);
    }
    if (const auto text = trimmedText(priorHandoffNote)) {
        sections.append(QStringLiteral("Your own hand-off note from last session: ")
                        + ContextHandoff::clipLine(*text, 400));
    }
    if (const auto text = trimmedText(priorSteps))
        sections.append(ContextHandoff::clipLine(*text, 240));
    if (const QString commitments = handoffList(
            QStringLiteral("Before the restart you were waiting on (informational \u2014 check the "
                           "board and the room before acting, and do not restart anything the "
                           "human declined):"),
            priorCommitments, false, 6);
        !commitments.isEmpty()) {
        sections.append(commitments);
    }
    if (const QString messages = handoffList(QStringLiteral("Your recent messages (oldest first):"),
                                             recentMessages, true, 8);
        !messages.isEmpty()) {
        sections.append(messages);
    }
    const QString text = sections.join(QStringLiteral("\n\n"));
    // The limit never falls below the lead's own length, so the lead is kept whole even with a
    // tiny budget. The cut takes text from the end, so a section placed earlier is more likely to
    // survive.
    return cutWithEllipsis(text, qMax(budget, TerminalText::characterCount(lead)));
}

namespace ContextHandoff {

QString clipLine(const QString &text, qsizetype limit)
{
    // Besides the usual newlines this covers vertical tab, form feed, next line and the Unicode
    // line and paragraph separators. A CR LF pair leaves an empty piece between its two breaks,
    // which the split skips: "a\r\n\tb " becomes "a b".
    static const QRegularExpression breaks(
        QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList pieces;
    for (QString piece : text.split(breaks, Qt::SkipEmptyParts)) {
        while (!piece.isEmpty() && (piece.front() == u' ' || piece.front() == u'\t'))
            piece.remove(0, 1);
        while (!piece.isEmpty() && (piece.back() == u' ' || piece.back() == u'\t'))
            piece.chop(1);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return cutWithEllipsis(pieces.join(u' '), limit);
}

QString stepsLine(const HandoffDispatchState::Steps &steps)
{
    // The step is capped at the count, so a finished run with step 5 and count 4 reads "step 4 of
    // 4".
    return QStringLiteral("Steps \"") + steps.name + QStringLiteral("\": run ")
        + QString::number(steps.run) + QStringLiteral(", step ")
        + QString::number(qMin(steps.step, steps.count)) + QStringLiteral(" of ")
        + QString::number(steps.count) + u'.';
}

QStringList openCards(const HandoffRoomDetail &detail, const QString &agentId)
{
    // Both sides of the comparison are put in canonical form, so different spellings of one id
    // still match.
    const QString agent = canonicalAgentID(agentId);
    QStringList cards;
    for (const HandoffRoomDetail::Link &link : detail.links) {
        if (!link.task || !link.task->agentID || canonicalAgentID(*link.task->agentID) != agent)
            continue;
        const QString status = link.task->status;
        const QString lowered = status.toLower();
        const TallowinKit::TaskStatus read = TallowinKit::taskStatusOf(lowered);
        // Done, failed and cancelled cards are left out; a card with any other status, even an
        // empty or unfamiliar one that is read as neither failed nor cancelled, still counts as
        // open.
        if (lowered == QLatin1String("done") || read == TallowinKit::TaskStatus::Failed
            || read == TallowinKit::TaskStatus::Cancelled) {
            continue;
        }
        const QString title = link.title.trimmed();
        if (title.isEmpty())
            continue;
        cards.append(status.isEmpty() ? title : title + QStringLiteral(" \u2014 ") + status);
    }
    return cards;
}

} // namespace ContextHandoff
