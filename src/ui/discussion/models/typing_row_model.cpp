/*
 * Turns an agent's activity line and placement into the texts of a typing row. With a step, and an
 * agent not placed elsewhere, elapsed time and status belong to the detail; otherwise the headline
 * carries them. spokenStatus joins headline and detail under the same test, so neither is said
 * twice.
 */
#include "typing_row_model.h"

namespace TypingRowText {

namespace {

bool outside(const WorkPlace::Placement &placement)
{
    return placement.kind == WorkPlace::Placement::Kind::Elsewhere;
}

QString joinedPresent(const QList<std::optional<QString>> &parts)
{
    QStringList present;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty())
            present.append(*part);
    }
    return present.join(QStringLiteral(" · "));
}

} // namespace

std::optional<QString> statusWord(const AgentActivityLine::Line &line)
{
    // The first match wins, so an unobserved line reads "Standing by" even when it is also stale;
    // the horizon text is used when none of the flags is set.
    if (line.isUnobserved)
        return QStringLiteral("Standing by");
    if (line.isAwaitingBackgroundTask)
        return QStringLiteral("waiting on a background task");
    if (line.isStale)
        return QStringLiteral("no update yet");
    return line.horizonOverrun;
}

QString detailText(const AgentActivityLine::Line &line)
{
    return joinedPresent({line.step, line.elapsed, statusWord(line)});
}

QString headlineText(const QString &displayName, const AgentActivityLine::Line &line,
                     const WorkPlace::Placement &placement,
                     const std::optional<WorkPlace::Phrase> &phrase)
{
    // For "Scout" and the headline "Working" this gives "Scout is working", which an OnTask phrase
    // "Fix login" extends to "Scout is working on — Fix login". The other two phrases replace the
    // sentence, headline included.
    QString text = displayName + QStringLiteral(" is ") + line.headline.toLower();
    if (phrase) {
        switch (phrase->kind) {
        case WorkPlace::Phrase::Kind::OnTask:
            text += QStringLiteral(" on — ") + phrase->text;
            break;
        case WorkPlace::Phrase::Kind::InRoom:
            text = displayName + QStringLiteral(" is working in ") + phrase->text;
            break;
        case WorkPlace::Phrase::Kind::Elsewhere:
            text = displayName + QStringLiteral(" is working elsewhere");
            break;
        }
    }
    // Without a step, an elapsed "2m" on a stale line adds " · 2m · no update yet".
    if (!line.step || outside(placement)) {
        if (line.elapsed)
            text += QStringLiteral(" · ") + *line.elapsed;
        if (const auto status = statusWord(line))
            text += QStringLiteral(" · ") + *status;
    }
    return text;
}

QString spokenStatus(const QString &displayName, const AgentActivityLine::Line &line,
                     const WorkPlace::Placement &placement,
                     const std::optional<WorkPlace::Phrase> &phrase)
{
    QString text = headlineText(displayName, line, placement, phrase);
    if (line.step && !outside(placement))
        text += QStringLiteral(" · ") + detailText(line);
    if (!outside(placement) && line.horizonHelp)
        text += QStringLiteral(" · ") + *line.horizonHelp;
    return text;
}

QString helpText(const AgentActivityLine::Line &line, const WorkPlace::Placement &placement)
{
    // An agent placed elsewhere gets empty help, just as spokenStatus leaves out its step and
    // horizon help.
    if (outside(placement))
        return {};
    return joinedPresent({line.help, line.horizonHelp});
}

} // namespace TypingRowText
