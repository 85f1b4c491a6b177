/*
 * Holds the one decision on whether a text may be typed into an agent's pane now, later or not at
 * all. It rests on whether the typer carries a message, on the agent's standing and on whether the
 * message has ended; no state is kept between calls.
 */
#include "agents/terminal/pane_typing.h"

namespace PaneTyping {

const QList<PaneTyper> &typers()
{
    // Kept by hand: a new enumerator missing here still compiles.
    static const QList<PaneTyper> all {PaneTyper::Mention,          PaneTyper::HeldDelivery,
                                       PaneTyper::CarriedDelivery,  PaneTyper::PublishNudge,
                                       PaneTyper::CoordinatorNudge, PaneTyper::SupervisionProd,
                                       PaneTyper::StartupPrompt,    PaneTyper::FileReply};
    return all;
}

QString name(PaneTyper typer)
{
    switch (typer) {
    case PaneTyper::Mention:
        return QStringLiteral("mention");
    case PaneTyper::HeldDelivery:
        return QStringLiteral("held delivery");
    case PaneTyper::CarriedDelivery:
        return QStringLiteral("carried delivery");
    case PaneTyper::PublishNudge:
        return QStringLiteral("publish nudge");
    case PaneTyper::CoordinatorNudge:
        return QStringLiteral("coordinator nudge");
    case PaneTyper::SupervisionProd:
        return QStringLiteral("supervision prod");
    case PaneTyper::StartupPrompt:
        return QStringLiteral("startup prompt");
    case PaneTyper::FileReply:
        return QStringLiteral("file reply");
    }
    return {};
}

bool typesAMessage(PaneTyper typer)
{
    // Without a default case, the compiler can warn when a new typer is not sorted into either
    // group.
    switch (typer) {
    case PaneTyper::Mention:
    case PaneTyper::HeldDelivery:
    case PaneTyper::CarriedDelivery:
        return true;
    case PaneTyper::PublishNudge:
    case PaneTyper::CoordinatorNudge:
    case PaneTyper::SupervisionProd:
    case PaneTyper::StartupPrompt:
    case PaneTyper::FileReply:
        break;
    }
    return false;
}

Verdict decide(PaneTyper typer, const Standing &agent, bool messageEnded)
{
    // Checked before the pause, so an ended message is not held for a paused agent.
    if (messageEnded)
        return Verdict::Drop;
    // A nudge is dropped, not held, so it does not turn up stale after the resume.
    if (agent.paused)
        return typesAMessage(typer) ? Verdict::Hold : Verdict::Drop;
    // A Mention to a stopped agent passes on to Type, while a PublishNudge ends here.
    if (agent.stoppedOrFailed && !typesAMessage(typer))
        return Verdict::Drop;
    return Verdict::Type;
}

} // namespace PaneTyping
