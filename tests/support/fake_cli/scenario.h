#pragma once

#include <map>
#include <string>

// What a test asks the fake CLI to do, read from "<FAKE_CLI_HOME>/<persona>.scenario": one
// "key = value" a line, "#" starts a comment. Values take the escapes \e \r \n \t \\ and
// \uXXXX. Missing keys keep each persona's ordinary behaviour.
//
//   start.print = text       printed before anything else
//   start.exit = 127         exit at once with this code (after start.print)
//   start.ignore_hangup = on SIGHUP and SIGTERM are ignored (only SIGKILL ends it)
//   start.trust = on         a folder-trust menu first, answered with Enter
//   start.press_enter = on   "Press enter to continue" first
//   start.menu = text        this screen (a menu, a question) first, answered with Enter
//   start.connecting_ms = N  a "Connecting to MCP servers" line for N ms before the prompt
//   start.show_prompt = on   the prompt given as the last argument is drawn first, as the
//                            person's first turn ("› " and its lines), as Codex draws it
//   start.turn = text        the person's first turn (a prompt given on the command line), worked
//                            on at once as `turn` says, before any key: a first turn that
//                            redraws its timer every second (turn.spinner_ms = 1000) is never
//                            quiet from the start
//   start.replay = path      the bytes of a recorded screen, then nothing but
//   start.replay_pause_at = text  ... held at the frame that first draws this text for
//   start.replay_pause_ms = N  ... N ms, or until a key arrives,
//   start.replay_exit = N    ... or an exit with this code once it is played (and the
//                            terminal's answers to its device-attributes query read),
//   start.replay_typed_from = text  ... the rest of the recording from the frame that first
//                            draws this text, played once keys arrive (the typed text's echo),
//   start.replay_enter = text  ... the answer printed to each Enter (typed text before it is
//                            logged as a submit), and
//   start.replay_enter_exit = N  ... the exit code after it (none: it keeps running)
//   auth.login = on          "/login" submitted signs it in: "Login successful", the prompt
//                            again, and its status probes answer signed in from then on
//   echo = off               typed text is never shown
//   input.placeholder = text an empty input line shows this, dim
//   input.placeholder_cursor = reverse | underline | plain
//                            ... its first letter drawn in that look instead (plain: not dim),
//                            the cursor put back onto it, as Claude Code draws its box
//   input.clear_keys = off   Ctrl-U leaves the input line as it is (it empties it otherwise;
//                            Ctrl-E, the line's end, does nothing: the cursor stands there)
//   input.burst_fold_ms = N  burst-then-fold: keys that come faster than typing (more than one
//                            character in a read) redraw the input line with nothing of them
//                            (the placeholder stays) until N ms after the last of them, then
//                            the line shows "[Pasted Content N chars]"; the input line stays
//                            live in a working turn, where an Enter logs the text as a submit of
//                            its own
//   input.in_turn = on       the input line stays live in a working turn, keys drawn as they
//                            come, where an Enter logs the text as a submit taken into the
//                            running turn (as Codex takes a follow-up)
//   input.redraw_ms = N      while a turn works, its status line and the input line under it are
//                            drawn again every N ms (a working timer)
//   turn.spinner_ms = N      while a turn works, its status line is drawn again in place every
//                            N ms with the next spinner glyph and the seconds so far, and a
//                            braille working title turns its frame (a working CLI's spinner)
//   turn.spinner = line      ... drawn as a plain status-line spinner instead: the cursor's own
//                            line rewritten from its start ("\r", the glyph in colour, "ESC[K")
//   turn.spinner_title = frame  ... the title takes the next of ten braille frames every frame,
//                            as Codex turns it (two frames by default, as Claude Code's)
//   interrupt.restores = on  restores-on-interrupt: a stopped turn's text goes back into the
//                            input line
//   turn.queue_typed = on    queues-while-working: the input line stays live in a working turn,
//                            and an Enter files its text in the CLI's own queue for the next
//                            turn, drawn under it as Claude Code draws it ("Queued \u00B7 ctrl+x
//                            ctrl+s to send now") or as Codex does ("Messages to be submitted
//                            after next tool call ..."); logged as "queued"
//   interrupt.runs_queue = on  runs-queue-on-interrupt: a stopped turn with texts queued shows
//                            "Interrupted" and at once starts the first of them as a new turn
//                            (event "queue-started", then its submit)
//   titles = off             no terminal title is ever set
//   echo.delay_ms = N        input typed within N ms of the first prompt shows only then
//   turn = reply | permission | working | background | quiet | agent | error
//                            error: the turn shows its status lines ("esc to interrupt") for
//                            turn.ms, then ends in the API error Claude Code 2.1.358 draws with
//                            no network, and the empty input line shows its retry placeholder
//                            ("Send a message to try again", the first letter in reverse video
//                            under the cursor, the rest dim) until something is typed; as
//                            codex, in the red error line Codex 0.177.4 draws when its provider
//                            answers 400, its input line as before
//                            agent: the "tallowin" MCP server of the persona's configuration in
//                            the working folder is started before the prompt (in the environment
//                            the real CLI gives it: codex keeps only a few of its own variables
//                            beside the table's); "/mcp" typed lists it and its tools as
//                            Codex's "/mcp verbose" does, and each dispatch
//                            is answered through its tools (the card handed over is claimed,
//                            started, heartbeaten and completed, then the reply is published)
//   turn.reply = text        the answer of a turn (default "Done."; for agent "Hello! You
//                            asked: \u201C{request}\u201D", {request} being the dispatch's request)
//   turn.ms = N              how long a turn works before answering (-1: until stopped)
//   turn.payload = {json}    for agent: fields added to the reply's payload, {parent} being
//                            the event id of the message it answers
//   turn.records = on        for agent: before replying, records what came of the work as the
//                            start prompt asks: a memory note, a page ("report.html", attached
//                            to the card's room when it was handed a card) and a decision
class Scenario
{
public:
    static Scenario load(const std::string &path);

    std::string text(const std::string &key, const std::string &fallback = {}) const;
    long number(const std::string &key, long fallback) const;
    bool flag(const std::string &key) const;

private:
    std::map<std::string, std::string> m_values;
};

std::string unescape(const std::string &value);
