#pragma once

#include <QList>
#include <QString>

// Everything that types into an agent's pane on its own, each named by what it types. A new
// road that types into a pane is a row here, and so passes the gate below and its test.
enum class PaneTyper {
    // A message delivered to the agent as it is posted (the person's, or another agent's).
    Mention,
    // A message held for the agent until its pane was ready, or until the person resumed it.
    HeldDelivery,
    // A message typed before the program quit, which the restart carried.
    CarriedDelivery,
    // Recovery's prod to an agent that went idle without publishing its reply.
    PublishNudge,
    // A word to a room's coordinator about a stalled reply, and a message handed over to it
    // (recovery's, the reply ladder's and the room watch's).
    CoordinatorNudge,
    // The supervision sweep's claim and re-estimate prods.
    SupervisionProd,
    // A launch's first texts: its identity, the recap of its last session, its objective.
    StartupPrompt,
    // A local model's file request answered in its pane.
    FileReply,
};

namespace PaneTyping {

// Every typer, in the order above.
const QList<PaneTyper> &typers();
// "mention", "held delivery", ... as the diagnostics name it.
QString name(PaneTyper typer);
// It types a message someone sent the agent, which the person's stop or a failed turn does not
// make stale: the next such message is the person's (or a teammate's) new word.
bool typesAMessage(PaneTyper typer);

// What the agent is, as the person and its last turn left it.
struct Standing
{
    // The person paused it: nothing is typed until they resume it.
    bool paused = false;
    // The person stopped its turn, or its last turn ended in an error, and no message has been
    // typed into it since: nothing of ours follows up on it.
    bool stoppedOrFailed = false;
};

enum class Verdict {
    Type,
    // Waits in the queue, untyped, for the person to resume the agent.
    Hold,
    // Never typed: it is dropped.
    Drop,
};

// The gate every typer passes at the moment of typing. `messageEnded`: the message the text
// types for was stopped by the person, ended in a failed turn or was answered.
Verdict decide(PaneTyper typer, const Standing &agent, bool messageEnded);

} // namespace PaneTyping
