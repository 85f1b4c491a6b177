/*
 * Builds the text an agent receives by joining a flattened message with optional hint blocks.
 * dispatchText reads the message, card, room and origin from the event, picks the reply
 * instruction by options.sentinelEgress and appends what the private helpers return. A helper with
 * nothing to say returns an empty string, so blocks are joined without checks. The steps, planning
 * and coordinator texts are separate functions; those about steps turn progress.current, which may
 * lie beyond the last step, into a position on the board.
 */
#include "dispatch_text.h"

#include "api/artifact_ref.h"
#include "coordination/ports/workflow_steps.h"
#include "coordinator_prompt_texts.h"
#include "discussion/feed_mentions.h"
#include "event_payload.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/json_value.h"

#include <QLocale>
#include <QRegularExpression>

// Walks the text once, gathering characters in `piece` until a cut. The limit counts cuts, not
// pieces kept, so dropped empty pieces use it up too: "\n\na\nb" with maxSplits 2 and omitEmpty
// spends both cuts on the leading line feeds and gives the single piece "a\nb".
QStringList lineSegments(const QString &text, int maxSplits, bool omitEmpty)
{
    QStringList pieces;
    QString piece;
    int splits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool cut = c == u'\n' || c == u'\r' || c == u'\t';
        // Once the cuts are spent, later separators are copied like any other character:
        // "a\tb\r\nc" with maxSplits 1 gives "a" and "b\r\nc".
        if (!cut || (maxSplits >= 0 && splits >= maxSplits)) {
            piece.append(c);
            continue;
        }
        // Steps over the line feed of a CR LF pair. Without this it would count as a second cut
        // and, with omitEmpty off, add an empty piece.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        ++splits;
        if (!omitEmpty || !piece.isEmpty())
            pieces.append(piece);
        piece.clear();
    }
    // The last piece has no separator after it, so it is added here. Empty text therefore gives no
    // pieces with omitEmpty and one empty piece without it.
    if (!omitEmpty || !piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

bool mentionsAgent(const TallowinKit::CoordinationEvent &event, const QString &agentId,
                   const std::optional<QString> &agentName)
{
    QStringList mentions;
    // Blank and human mentions are dropped before the emptiness test below. A message that
    // mentions only "human" thus addresses everyone, while "human" plus one agent is narrowed to
    // that agent.
    for (const QString &mention : mentionIDs(event.payload)) {
        const QString normal = mention.trimmed().toLower();
        if (normal.isEmpty() || normal == QLatin1String("human")
            || normal == QLatin1String("human.message"))
            continue;
        mentions.append(normal);
    }
    if (mentions.isEmpty() || mentions.contains(QLatin1String("all")))
        return true;
    const QString canonical = canonicalAgentID(agentId);
    const QString name = agentName.value_or(QString()).trimmed().toLower();
    // Both ids go through canonicalAgentID, so two spellings it maps to one id match. The name is
    // compared whole, in trimmed lower case: the mention "ann" does not match an agent named
    // "Anna".
    for (const QString &mention : std::as_const(mentions)) {
        if (canonicalAgentID(mention) == canonical || (!name.isEmpty() && name == mention))
            return true;
    }
    return false;
}

QString addresseeNote(const QString &agentName, const std::optional<QString> &messageText)
{
    // "all" must stand as a word of its own, so "call" or "finally" does not count. The Unicode
    // option makes \W treat accented letters as part of a word. The pattern is lower case because
    // the text is lowered before matching.
    static const QRegularExpression allWord(QStringLiteral("(^|\\W)all(\\W|$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString name = agentName.trimmed();
    if (name.isEmpty())
        return {};
    const QString text = oneLineForm(messageText.value_or(QString())).toLower();
    // The name and "everyone" are looked for as plain substrings, so the name also counts inside a
    // longer word. Only "all" needs the word test.
    if (text.contains(name.toLower()) || text.contains(QLatin1String("everyone"))
        || allWord.match(text).hasMatch())
        return {};
    return name + QStringLiteral(" — ");
}

namespace {

// Marks where the sender's request ends and the standing instructions begin. It closes with two
// blanks because the reply instruction that follows has none of its own in front.
const QString requestSeparator = QStringLiteral(
    "⟪Answer the message that precedes this note; everything after it is standing protocol you "
    "already know, not part of the request.⟫  ");
const QString sentinelReplyInstruction = QStringLiteral(
    "(Reply by printing your TW sentinel block exactly as the system message defined it — the "
    "opening marker with parent set, then your message text, then the closing marker. Plain "
    "text only, no code fences, no JSON.)");
const QString channelReplyInstruction = QStringLiteral(
    "(Reply on the Tallowin channel with tallowin_publish_event on topic \"agent.message\" so "
    "the sender sees it — don't answer only here. When you name an object, write its full obj_ "
    "id (the whole UUID, not a shortened form) — full ids become clickable links, a shortened "
    "one is dead text.)");
const QString teammateNote = QStringLiteral(
    "  (This came from a teammate, not the human. If it asks nothing of you — a status note, a "
    "\"ready\" line, an acknowledgement — do NOT reply; nobody is waiting on one. Answer only "
    "when it asks a question, hands you a result to check, or needs a decision.)");
const QString humanNote = QStringLiteral(
    "  (A human sent this and is watching the chat — the app already shows them delivery and "
    "progress. Do NOT publish a separate acknowledgment; answer in ONE message with the outcome "
    "via tallowin_publish_event on topic \"agent.message\".)");
const QString audienceNote = QStringLiteral(
    "  (A live audience is watching this room. If a message you publish is long or technical, "
    "add a one-line plain-language summary as payload.tldr (a short field, under 140 chars, "
    "everyday words) on your tallowin_publish_event so viewers can follow. Skip it for short, "
    "plain replies. It is a caption, not a second message — never publish it separately.)");

// Lists each file as its quoted name and its object id in brackets, for example "plan.pdf"
// [obj_1]. The id is what tallowin_get_artifact takes; the name is flattened so that a line break
// in it cannot split the one-line text.
QString attachmentsHint(const TallowinKit::CoordinationEvent &event)
{
    const QList<ArtifactRef> attachments = ArtifactRef::list(event.payload);
    if (attachments.isEmpty())
        return {};
    QStringList named;
    for (const ArtifactRef &file : attachments)
        named.append(u'"' + oneLineForm(file.filename) + QStringLiteral("\" [") + file.objectId
                     + u']');
    return QStringLiteral("  (Attached to THIS message: ") + named.join(QStringLiteral(", "))
        + QStringLiteral(". Fetch the current file(s) with tallowin_get_artifact(objectId) before "
                         "answering — do not rely on recalled memory of other files.)");
}

// The event's parent wins over its own id, so an answer to a message that is itself a reply joins
// the same thread instead of nesting one level deeper. An event with neither gives no hint. The
// two forms differ because a sentinel agent sets parent in its printed block, while the others
// pass parentId to a tool.
QString threadHint(const TallowinKit::CoordinationEvent &event, bool sentinelEgress)
{
    QString thread = event.parent_id.value_or(QString()).trimmed();
    if (thread.isEmpty())
        thread = event.id;
    if (thread.isEmpty())
        return {};
    if (sentinelEgress)
        return QStringLiteral("  (Thread: set parent=") + thread
            + QStringLiteral(" so your reply nests under the message you're answering.)");
    return QStringLiteral("  (Reply in this thread: set parentId \"") + thread
        + QStringLiteral("\" on your tallowin_publish_event so your reply nests under the message "
                         "you're answering.)");
}

// A name that is absent, or empty once flattened and trimmed, gives no hint, so the agent never
// sees an empty pair of quotes.
QString discussionHint(const TallowinKit::CoordinationEvent &event)
{
    const std::optional<QString> name
        = TallowinKit::stringMember(event.payload, QStringLiteral("discussion_name"));
    if (!name)
        return {};
    const QString line = trimSpacesAndTabs(oneLineForm(*name));
    if (line.isEmpty())
        return {};
    return QStringLiteral("  (Discussion: \"") + line
        + QStringLiteral("\" — you're in this named thread; your reply stays in this "
                         "discussion.)");
}

QString stayInScopeHint(const TallowinKit::CoordinationEvent &event)
{
    const QString scope = event.subject_object_id.value_or(QString()).trimmed();
    if (scope.isEmpty())
        return {};
    // The kind of place is read from the id's prefix: "dm_7" gives "direct message", "disc_3"
    // gives "discussion", and any other id falls to "room chat". The id itself is passed on
    // trimmed but otherwise unchanged.
    const QString word = scope.startsWith(QLatin1String("dm_")) ? QStringLiteral("direct message")
        : scope.startsWith(QLatin1String("disc_"))              ? QStringLiteral("discussion")
                                                                : QStringLiteral("room chat");
    return QStringLiteral("  (Stay in this ") + word
        + QStringLiteral(": also pass subjectObjectId \"") + scope
        + QStringLiteral("\" to tallowin_publish_event so your reply posts here, not the General "
                         "feed.)");
}

// The card id appears twice: once to name the card and once inside the claim call, so the agent
// can copy the arguments as they stand. dispatchText adds this block only when the event names a
// card and includeHandOff is set.
QString cardHandOffHint(const QString &card)
{
    return QStringLiteral("  (THIS IS A CARD HAND-OFF — the card is ") + card
        + QStringLiteral(". Take it now, don't wait to be asked again: tallowin_claim_task "
                         "{taskId: \"")
        + card
        + QStringLiteral(
               "\", agentId: \"<your agent id>\"} (skip if you already hold it), then "
               "tallowin_start_task before you begin, tallowin_heartbeat_task while you work — "
               "an unheartbeated lease is reclaimed, and after 3 reclaims the card escalates to "
               "failed — then tallowin_complete_task when it's done. All four take the same "
               "taskId + agentId. The board learns you took this ONLY from those calls: working "
               "without them leaves the card in To Do and the human watching an empty board. If "
               "you can't take it, say so here with tallowin_publish_event rather than leaving it "
               "unclaimed.)");
}

// Starts with one blank, not two, because it continues a sentence inside the block of
// cardMovingRules. When the parent is the room itself, the first attach already covers it and a
// second would repeat the same link.
QString parentRoomAttachHint(const QString &parent, const QString &room)
{
    if (parent == room)
        return {};
    return QStringLiteral(" Then attach it once more with tallowin_attach_to_work_package "
                          "{workPackageId: \"")
        + parent
        + QStringLiteral("\", edgeType: \"produced\"} — the room lists what it made from its own "
                         "links, so a file attached only to this board is missing from every "
                         "other one.");
}

QString cardMovingRules(const TallowinKit::CoordinationEvent &event,
                        const std::optional<QString> &parentRoomId, const QString &room)
{
    // The general claim-and-heartbeat advice is left out when the event names a card, since
    // cardHandOffHint spells out the same calls for that card. The choice rests on the task id
    // alone, not on includeHandOff.
    const QString moving = payloadTaskID(event)
        ? QString()
        : QStringLiteral(
            " If you were handed a card, MOVE IT AS YOU GO: tallowin_claim_task then "
            "tallowin_start_task before you begin, tallowin_heartbeat_task while you work — an "
            "unheartbeated lease is reclaimed, and after 3 reclaims the task escalates to failed "
            "— then tallowin_complete_task. Doing the work without these leaves the card in To "
            "Do.");
    const QString parent = parentRoomId ? parentRoomAttachHint(*parentRoomId, room) : QString();
    return QStringLiteral("  (This room is project ") + room
        + QStringLiteral(". Work you do here belongs on its board: file each unit of work with "
                         "tallowin_create_task then tallowin_attach_to_work_package "
                         "{workPackageId: \"")
        + room
        + QStringLiteral("\", edgeType: \"contains\"} — a task you don't attach is invisible to "
                         "everyone.")
        + moving
        + QStringLiteral(" When you finish one, record what came of it: tallowin_create_artifact "
                         "for a real output, otherwise a short tallowin_save_memory note; "
                         "tallowin_record_decision only when the direction changed. Attach an "
                         "artifact with tallowin_attach_to_work_package {workPackageId: \"")
        + room
        + QStringLiteral("\", edgeType: \"produced\", metadata: {task_id: \"<the task id>\"}} — "
                         "the task_id is what puts the file on its card instead of loose in the "
                         "room.")
        + parent
        + QStringLiteral(" If the card you hold turns out bigger than one sitting, SPLIT it: "
                         "finish the slice in front of you, file the remainder as new cards the "
                         "same way (create_task then attach), and SAY you split it — name the new "
                         "cards — in your published reply. A split happens once per card and "
                         "never nests: never split a card that a split produced. Don't file "
                         "anything for routine replies or status.)");
}

// The locale is fixed so that day and month names stay English whatever the host's language. An
// unset time would be formatted as empty text, so callers must fill options.now for sentinel
// agents.
QString dateContextNote(const QDateTime &now)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("  (Context — the current date and time is ")
        + english.toString(now.toLocalTime(), QStringLiteral("dddd, MMMM d, yyyy 'at' h:mm AP t"))
        + QStringLiteral(".) /no_think");
}

} // namespace

QString dispatchText(const TallowinKit::CoordinationEvent &event,
                     const DispatchTextOptions &options)
{
    const std::optional<QString> text = payloadText(event);
    // Without a message there is nothing to flatten, so a fixed sentence takes its place. A named
    // card comes first and yields only the claim request; otherwise attachments and the thread are
    // still pointed out.
    if (!text || text->trimmed().isEmpty()) {
        if (const std::optional<QString> card = payloadTaskID(event))
            return QStringLiteral("A task is ready (task_id ") + *card
                + QStringLiteral("). Claim it via the tallowin MCP, work it, and report the result "
                                 "with tallowin_complete_task / tallowin_publish_event.");
        return QStringLiteral("You have a new Tallowin dispatch. Handle it and reply via "
                              "tallowin_publish_event on topic \"agent.message\".")
            + attachmentsHint(event) + threadHint(event, false);
    }

    const bool sentinel = options.sentinelEgress;
    const bool human = isHumanOrigin(event);
    const std::optional<QString> room = payloadRoomID(event);
    const std::optional<QString> card = payloadTaskID(event);

    // The order is fixed: message, separator, reply instruction, then hints. The separator is
    // added only for a human's message in a room, to an agent that replies through tools.
    QString out = oneLineForm(*text) + QStringLiteral("  —  ");
    if (room && human && !sentinel)
        out += requestSeparator;
    out += sentinel ? sentinelReplyInstruction : channelReplyInstruction;
    // These notes tell the agent to call tools such as tallowin_publish_event, so an agent that
    // replies by printing blocks does not get them. It receives only the sentinel instruction, the
    // thread and discussion hints and the date.
    if (!sentinel) {
        out += human ? humanNote : teammateNote;
        if (options.liveAudience)
            out += audienceNote;
        out += attachmentsHint(event);
    }
    out += threadHint(event, sentinel);
    out += discussionHint(event);
    // The scope hint, hand-off and board rules also depend on tool calls. A card without
    // includeHandOff adds no hand-off block, while the board rules need only a room.
    if (!sentinel) {
        out += stayInScopeHint(event);
        if (options.includeHandOff && card)
            out += cardHandOffHint(*card) + QStringLiteral("  (")
                + TallowinKit::CoordinationContract::completingCardRule + u')';
        if (room)
            out += cardMovingRules(event, options.parentRoomId, *room);
    } else {
        out += dateContextNote(options.now);
    }
    return out;
}

namespace {

// Steps are counted from 1, the phases list from 0. The caller must pass a step between 1 and the
// number of phases, as `at` does not accept an index outside the list.
QString stepTitle(const WorkflowRecipe &recipe, int step)
{
    return oneLineForm(recipe.phases.at(step - 1).title);
}

// Shared by workflowStepsBoardText and stepStampingText so that the coordinator and the other
// agents get the same rule. It begins with a blank and has no closing bracket, because both place
// it inside an open block.
const QString cardParts = QStringLiteral(
    " A step with several parts is several cards, EACH stamped with that step and ordered with "
    "`after` — there are no sub-steps, and the step is done only when all its cards are. Work "
    "these steps do not name still gets a card: file it UNSTAMPED (no step, no 'Step k · ' "
    "prefix) and never under a step it does not serve; if it must come before or after a step, "
    "order it with `after` like any other card.");

} // namespace

// Only an empty recipe with no progress gives no text. With 4 steps, current 5 on run 2 reads as
// finished and announces run 3, while current 0 or 1 both read as step 1/4.
QString workflowStepsBrief(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress)
{
    const QString name = oneLineForm(recipe.name);
    const int n = int(recipe.phases.size());
    const int c = progress.current;
    if (n == 0 && c <= 0)
        return {};
    // All values go to one arg call, which fills the markers in a single pass. A recipe name
    // containing "%2" is therefore kept as text; chained calls would replace it.
    if (c > n)
        return QStringLiteral("  Work this through the '%1' Steps — the board finished all %2 "
                              "steps (run %3). If this is a NEW request it starts run %4 at step "
                              "1: announce 'Step 1/%2' first and number cards by these steps. If "
                              "it is a question about the finished work, answer it and announce "
                              "no step.")
            .arg(name, QString::number(n), QString::number(progress.run),
                 QString::number(progress.run + 1));
    // The two returns above leave at least one step and a current no greater than n, so raising it
    // to 1 keeps stepTitle within the list.
    const int k = std::max(c, 1);
    return QStringLiteral("  Work this request through the '%1' Steps, in order — you are on "
                          "step %2/%3 (%4) now; announce each step as you enter it. Number cards "
                          "by these steps, not your own.")
        .arg(name, QString::number(k), QString::number(n), stepTitle(recipe, k));
}

QString workflowStepsBoardText(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress)
{
    const QString name = oneLineForm(recipe.name);
    const int n = int(recipe.phases.size());
    const int c = progress.current;
    QStringList items;
    // Each phase becomes "1) Title — detail", and the dash is dropped when the detail is empty.
    // Titles and details are flattened because the whole list stays on one line.
    for (int i = 0; i < n; ++i) {
        const WorkflowRecipe::Phase &phase = recipe.phases.at(i);
        const QString detail = oneLineForm(phase.detail);
        items.append(QString::number(i + 1) + QStringLiteral(") ") + oneLineForm(phase.title)
                     + (detail.isEmpty() ? QString() : QStringLiteral(" — ") + detail));
    }
    QString position;
    // With 4 steps, current 5 means finished, 3 means steps 1–2 are done, and 1 or less means the
    // start. The middle case begins at 2 because at step 1 no earlier step could be listed as
    // done. Chained arg calls work here as the values are plain numbers that cannot contain a
    // marker.
    if (c > n)
        position = QStringLiteral("The board finished all %1 steps (run %2). A NEW request starts "
                                  "run %3 at step 1: announce 'Step 1/%1' and file its cards by "
                                  "these steps. A question about the finished work gets an answer "
                                  "and no step announcement.")
                       .arg(n)
                       .arg(progress.run)
                       .arg(progress.run + 1);
    else if (c >= 2)
        position = QStringLiteral("The board is on step %1/%2 now (steps 1–%3 are done); continue "
                                  "from there, do not start over.")
                       .arg(c)
                       .arg(n)
                       .arg(c - 1);
    else
        position = QStringLiteral("The board is on step 1/%1.").arg(n);
    return QStringLiteral("  (This board follows the '") + name
        + QStringLiteral("' Steps — always work requests through them, IN ORDER: ")
        + items.join(QStringLiteral("; ")) + QStringLiteral(". ") + position
        + QStringLiteral(" As you enter each one, publish a short line naming it ('Step k/")
        + QString::number(n)
        + QStringLiteral(": <name>'), and keep the board current as the work moves. When you file "
                         "a card for a step, pass metadata {\"step\": k} to create_task AND start "
                         "its title with 'Step k · ' — the board reads the step off its cards, so "
                         "an unstamped card serves no step.")
        + cardParts
        + QStringLiteral(" These steps are guidance, not gates — if one genuinely doesn't apply "
                         "here, say so and move on rather than inventing busywork.)");
}

QString stepStampingText(const WorkflowRecipe &recipe, const WorkflowStepProgress &progress,
                         bool sentinelEgress)
{
    const int n = int(recipe.phases.size());
    // Stamping is done through tallowin_create_task, so sentinel agents get nothing. The same test
    // rules out an empty recipe, which would leave stepTitle no phase to read below.
    if (n == 0 || sentinelEgress)
        return {};
    const int c = progress.current;
    // A finished board points back to step 1, where the next run starts; otherwise the step is at
    // least 1. With 4 steps, current 5 and run 2, the text names run 3 at step 1/4 with the first
    // title.
    const int k = c <= n ? std::max(c, 1) : 1;
    const QString title = stepTitle(recipe, k);
    const QString position = c > n
        ? QStringLiteral("has finished all %1 steps; a new request starts run %2 at step 1/%1 (%3)")
              .arg(QString::number(n), QString::number(progress.run + 1), title)
        : QStringLiteral("is on step %1/%2 (%3)")
              .arg(QString::number(k), QString::number(n), title);
    return QStringLiteral("  (This board follows the '") + oneLineForm(recipe.name)
        + QStringLiteral("' Steps and ") + position
        + QStringLiteral(". A card that serves one of these steps: pass step: k to "
                         "tallowin_create_task (stored as metadata {\"step\": k}) and start its "
                         "title with 'Step k · ' — numbered by the board's Steps, never by a plan "
                         "of your own. The board reads its position off its cards; an unstamped "
                         "card serves no step.")
        + cardParts + u')';
}

QString planningRoleText(bool holdsPlanningRole, const std::optional<QString> &boardId)
{
    // The board id is required as well as the role, because the attach call in the text is written
    // around it.
    if (!holdsPlanningRole || !boardId)
        return {};
    return QStringLiteral("  (You hold the 'planning' role: your OUTPUT IS THE CARD LIST, not a "
                          "write-up. File the plan as cards — tallowin_create_task then "
                          "tallowin_attach_to_work_package {workPackageId: \"")
        + *boardId
        + QStringLiteral("\", edgeType: \"contains\"} for each — ordering them with the `after` "
                         "parameter on tallowin_create_task rather than describing the order in "
                         "prose, then publish ONE short line naming the cards you filed. A plan "
                         "that exists only in your reply is a plan nobody can track. ")
        + TallowinKit::CoordinationContract::cardGranularityRule + u')';
}

QString nonCoordinatorReminder(const QString &coordinatorName)
{
    const QString name = oneLineForm(coordinatorName);
    if (name.isEmpty())
        return {};
    // The single arg call replaces every %1, so the coordinator's name appears in all three
    // places. An empty name returns earlier, as the sentence would have no subject.
    return QStringLiteral("  (%1 coordinates this room. Don't take over coordination, reassign "
                          "work, or dispatch other agents yourself — do your part, then report "
                          "to %1. If %1 seems absent, say so instead of standing in; the human "
                          "decides replacements.)")
        .arg(name);
}
