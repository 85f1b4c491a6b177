// A stand-in for the agent CLIs the terminal panes run. Installed under each CLI's name; the
// name picks the persona, "<FAKE_CLI_HOME>/<persona>.scenario" the behaviour, and everything
// it is started with and every byte it receives go to "<FAKE_CLI_HOME>/<persona>.log".

#include "mcp_agent.h"
#include "persona.h"
#include "probes.h"
#include "recorded_screens.h"
#include "scenario.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::ofstream logFile;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string escaped(const std::string &bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void log(const std::string &kind, const std::string &payload)
{
    if (logFile.is_open())
        logFile << nowMs() << ' ' << kind << ' ' << escaped(payload) << std::endl;
}

// The rows the input line took when it was the last thing drawn (0: something came after it).
size_t promptRowsDrawn = 0;

void out(const std::string &text)
{
    promptRowsDrawn = 0;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Off for a scenario with "titles = off".
bool titlesShown = true;

void setTitle(const std::string &title)
{
    if (titlesShown && !title.empty())
        out("\x1b]0;" + title + "\x07");
}

// Reads what arrived within `timeoutMs` (-1: wait); empty on time-out, nullopt-like "\0EOF".
bool readInput(std::string &into, int timeoutMs)
{
    pollfd p {STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r <= 0)
        return r == 0;
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0)
        return false;
    into.assign(buf, static_cast<size_t>(n));
    log("in", into);
    return true;
}

class Cli
{
public:
    Cli(const Persona &persona, const Scenario &scenario)
        : m_p(persona)
        , m_s(scenario)
    { }

    int run()
    {
        if (m_p.queriesCursor)
            askCursorPosition();
        if (m_p.bracketedPaste)
            out("\x1b[?2004h");
        if (m_s.flag("start.trust")
            && !waitForEnter("Do you trust the files in this folder?\r\n"
                             "\u276F 1. Yes, proceed\r\n  2. No, exit\r\n",
                             "trust"))
            return 0;
        if (const std::string replay = m_s.text("start.replay"); !replay.empty())
            return playRecording(replay);
        if (const std::string menu = m_s.text("start.menu");
            !menu.empty() && !waitForEnter(menu, "menu"))
            return 0;
        if (m_s.flag("start.press_enter")
            && !waitForEnter("A new version is available.\r\nPress enter to continue\r\n",
                             "press-enter"))
            return 0;
        if (const long ms = m_s.number("start.connecting_ms", 0); ms > 0) {
            out("Connecting to MCP servers\u2026\r\n");
            usleep(static_cast<useconds_t>(ms) * 1000);
        }
        if (m_s.text("turn") == "agent")
            connectAgent();
        setTitle(m_p.idleTitle);
        drawPrompt();
        m_promptShownAt = nowMs();
        if (const std::string first = m_s.text("start.turn"); !first.empty() && !turn(first))
            return 0;
        std::string chunk;
        while (readInput(chunk, nextWake())) {
            if (!chunk.empty() && !handle(chunk))
                return 0;
            // The held keys show all at once when the delay ends.
            if (chunk.empty() && m_echoHeld && echoHeldFor() == 0) {
                m_echoHeld = false;
                drawPrompt();
            }
            if (chunk.empty())
                wake();
            chunk.clear();
        }
        return 0;
    }

    // A recorded screen: its start-up at once, held at the frame that first draws
    // start.replay_pause_at for start.replay_pause_ms or until a key arrives; from the frame
    // that first draws the typed text (start.replay_typed_from), the rest once keys arrive;
    // then the screen's own answer to Enter (when the scenario gives one), exiting only when
    // the scenario names a code.
    int playRecording(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        std::string head(std::istreambuf_iterator<char>(file), {});
        const std::string typedPart = splitAtFrame(head, m_s.text("start.replay_typed_from"));
        const std::string heldPart = splitAtFrame(head, m_s.text("start.replay_pause_at"));
        out(head);
        log("event", "replayed");
        std::string chunk;
        if (!heldPart.empty()) {
            const bool keyed = waitForKey(chunk, m_s.number("start.replay_pause_ms", 0));
            out(heldPart);
            log("event", keyed ? "resumed by a key" : "resumed");
        }
        if (const long code = m_s.number("start.replay_exit", -1); code >= 0) {
            // The real CLI read the terminal's answers to its start-up queries while it ran; a
            // replay that ends at once would leave them to the line discipline to echo.
            if (head.find("\x1b[c") != std::string::npos)
                waitForDeviceAttributes(chunk, 2000);
            return static_cast<int>(code);
        }
        std::string typed;
        std::string pendingEcho = typedPart;
        do {
            for (size_t i = 0; i < chunk.size(); ++i) {
                const char c = chunk[i];
                // The terminal's answers to the screen's queries and paste marks are no typing.
                if (c == '\x1b') {
                    i = endOfSequence(chunk, i);
                    continue;
                }
                // The line's end and its kill, as the recorded CLIs take them.
                if (c == '\x05')
                    continue;
                if (c == '\x15') {
                    typed.clear();
                    continue;
                }
                if (c != '\r') {
                    typed += c;
                    continue;
                }
                log("event", "replay-enter");
                if (typed.empty()) {
                    log("empty-enter", "");
                } else {
                    log("submit", std::exchange(typed, {}));
                }
                out(m_s.text("start.replay_enter"));
                if (const long code = m_s.number("start.replay_enter_exit", -1); code >= 0)
                    return static_cast<int>(code);
            }
            if (!typed.empty() && !pendingEcho.empty())
                out(std::exchange(pendingEcho, {}));
            chunk.clear();
        } while (readInput(chunk, -1));
        return 0;
    }

    // Reads input into `chunk` until a key that is no terminal answer arrives (true) or
    // `ms` pass (false).
    // Reads input until the answer to a device-attributes query ("ESC [ ? ... c") arrived, or
    // for `ms` at most.
    void waitForDeviceAttributes(std::string &chunk, long ms)
    {
        const long long deadline = nowMs() + ms;
        std::string part;
        while (nowMs() < deadline) {
            part.clear();
            if (!readInput(part, static_cast<int>(std::max(0LL, deadline - nowMs()))))
                return;
            chunk += part;
            for (size_t at = chunk.find("\x1b[?"); at != std::string::npos;
                 at = chunk.find("\x1b[?", at + 1)) {
                const size_t end = endOfSequence(chunk, at);
                if (end < chunk.size() && chunk[end] == 'c')
                    return;
            }
        }
    }

    bool waitForKey(std::string &chunk, long ms)
    {
        const long long deadline = nowMs() + ms;
        std::string part;
        while (nowMs() < deadline) {
            part.clear();
            if (!readInput(part, static_cast<int>(std::max(0LL, deadline - nowMs()))))
                return false;
            chunk += part;
            for (size_t i = 0; i < part.size(); ++i) {
                if (part[i] != '\x1b')
                    return true;
                i = endOfSequence(part, i);
            }
        }
        return false;
    }

    // Cuts `recording` at the start of the synchronized frame that first draws `text` (at the
    // text itself outside such frames) and returns what follows; nothing when it is not found.
    static std::string splitAtFrame(std::string &recording, const std::string &text)
    {
        const size_t at = text.empty() ? std::string::npos : recording.find(text);
        if (at == std::string::npos)
            return {};
        const size_t frame = recording.rfind("\x1b[?2026h", at);
        const size_t cut = frame == std::string::npos ? at : frame;
        std::string rest = recording.substr(cut);
        recording.resize(cut);
        return rest;
    }

    // The index of the last byte of the escape sequence that starts at `at`.
    static size_t endOfSequence(const std::string &bytes, size_t at)
    {
        if (at + 1 >= bytes.size())
            return at;
        const char kind = bytes[at + 1];
        size_t i = at + 2;
        if (kind == '[') {
            while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e))
                ++i;
            return std::min(i, bytes.size() - 1);
        }
        if (kind == ']') {
            while (i < bytes.size() && bytes[i] != '\x07'
                   && !(bytes[i] == '\\' && bytes[i - 1] == '\x1b'))
                ++i;
            return std::min(i, bytes.size() - 1);
        }
        return at + 1;
    }

    // How long input still goes unechoed after the prompt first shows (echo.delay_ms), in
    // milliseconds for poll; -1 when nothing is held.
    int echoHeldFor() const
    {
        if (!m_echoHeld)
            return -1;
        const long long left = m_promptShownAt + m_s.number("echo.delay_ms", 0) - nowMs();
        return static_cast<int>(std::max(0LL, left));
    }

    // The poll time-out until the next held echo, folded burst or redraw is due (-1: none).
    int nextWake() const
    {
        int wait = echoHeldFor();
        const auto sooner = [&wait](long long at) {
            const int left = static_cast<int>(std::max(0LL, at - nowMs()));
            wait = wait < 0 ? left : std::min(wait, left);
        };
        if (!m_burst.empty())
            sooner(m_burstEndsAt);
        if (m_working && m_redrawMs > 0)
            sooner(m_redrawnAt + m_redrawMs);
        if (m_working && m_spinnerMs > 0)
            sooner(m_spunAt + m_spinnerMs);
        return wait;
    }

    // The next frame of a working turn's spinner, drawn in place as Claude Code draws it: the
    // cursor goes up to the status line, rewrites it with the next glyph and the seconds so
    // far, and comes back down; the title's braille frame turns with it.
    void spin()
    {
        if (!m_working || m_spinnerMs <= 0 || nowMs() < m_spunAt + m_spinnerMs
            || m_p.workingLines.empty())
            return;
        m_spunAt = nowMs();
        static const char *const glyphs[]
            = {"\u00B7", "\u2722", "\u2733", "\u2736", "\u273B", "\u273D"};
        static const char *const titleFrames[] = {"\u2802", "\u2810"};
        ++m_frame;
        std::string line = m_p.workingLines.front();
        // The line's first character is its glyph; "(3s" becomes the seconds so far.
        size_t glyphEnd = 1;
        while (glyphEnd < line.size()
               && (static_cast<unsigned char>(line[glyphEnd]) & 0xC0) == 0x80)
            ++glyphEnd;
        line = glyphs[m_frame % 6] + line.substr(glyphEnd);
        const size_t open = line.find('(');
        const size_t unit = line.find('s', open);
        if (open != std::string::npos && unit != std::string::npos)
            line = line.substr(0, open + 1) + std::to_string((m_spunAt - m_turnStartedAt) / 1000)
                + line.substr(unit);
        if (m_lineSpinner) {
            out(statusLine(line));
        } else {
            const std::string up = std::to_string(m_p.workingLines.size());
            out("\x1b[" + up + "A\r" + line + "\x1b[K\r\x1b[" + up + "B");
        }
        const std::string &title = m_p.workingTitle;
        if (title.rfind("\xE2\xA0", 0) != 0 || title.size() <= 3)
            return;
        if (m_titleEveryFrame) {
            // Ten braille frames, one a frame, as Codex turns its title.
            static const char *const tenFrames[]
                = {"\u280B", "\u2819", "\u2839", "\u2838", "\u283C",
                   "\u2834", "\u2826", "\u2827", "\u2807", "\u280F"};
            setTitle(tenFrames[m_frame % 10] + title.substr(3));
        } else {
            setTitle(titleFrames[m_frame % 2] + title.substr(3));
        }
    }

    // A plain status-line spinner's frame: the cursor's own line redrawn from its start, the
    // glyph in colour, the rest of the line cleared.
    static std::string statusLine(const std::string &line)
    {
        size_t glyphEnd = 1;
        while (glyphEnd < line.size()
               && (static_cast<unsigned char>(line[glyphEnd]) & 0xC0) == 0x80)
            ++glyphEnd;
        return "\r\x1b[38;5;174m" + line.substr(0, glyphEnd) + "\x1b[39m" + line.substr(glyphEnd)
            + "\x1b[K";
    }

    // The status lines a working turn has drawn above the cursor.
    size_t statusLinesAbove() const { return m_lineSpinner ? 0 : m_p.workingLines.size(); }

    // Draws a working turn's status lines; a plain status-line spinner leaves the cursor on
    // its one line.
    void drawStatusLines()
    {
        if (m_lineSpinner) {
            if (!m_p.workingLines.empty())
                out(statusLine(m_p.workingLines.front()));
            return;
        }
        for (const std::string &line : m_p.workingLines)
            out(line + "\r\n");
    }

    // A held burst whose keys stopped coming shows folded into a paste marker; a working turn's
    // status line and the input line under it are redrawn every input.redraw_ms.
    void wake()
    {
        if (!m_burst.empty() && nowMs() >= m_burstEndsAt) {
            m_input += std::exchange(m_burst, {});
            m_pasted = true;
            log("event", "burst-folded");
            drawPrompt();
        }
        if (m_working && m_redrawMs > 0 && nowMs() >= m_redrawnAt + m_redrawMs) {
            m_redrawnAt = nowMs();
            if (!m_p.workingLines.empty())
                out("\r\x1b[1A\x1b[K" + m_p.workingLines.back() + "\r\n");
            drawPrompt();
        }
    }

    bool echoing()
    {
        if (m_s.text("echo") == "off")
            return false;
        if (m_echoHeld && echoHeldFor() > 0)
            return false;
        m_echoHeld = false;
        return true;
    }

private:
    void askCursorPosition()
    {
        out("\x1b[6n");
        std::string reply, chunk;
        const long long deadline = nowMs() + 2000;
        while (reply.find('R') == std::string::npos && nowMs() < deadline) {
            if (!readInput(chunk, 100))
                break;
            reply += chunk;
        }
        log("event",
            reply.find('R') != std::string::npos ? "cursor-report " + reply
                                                 : std::string("cursor-report none"));
    }

    bool waitForEnter(const std::string &screen, const std::string &event)
    {
        out(screen);
        log("event", event);
        std::string chunk;
        while (readInput(chunk, -1)) {
            if (chunk.find('\r') != std::string::npos || chunk.find('\n') != std::string::npos) {
                out("\r\n");
                return true;
            }
        }
        return false;
    }

    void drawPrompt()
    {
        if (m_p.name == "cursor-agent" && m_input.empty()) {
            out("\r\x1b[K\u2192 Add a follow-up");
            return;
        }
        const bool shown = m_s.text("echo") != "off" && !(m_echoHeld && echoHeldFor() > 0);
        std::string line = m_input;
        if (m_pasted)
            line = "[Pasted Content " + std::to_string(characters(m_input)) + " chars]";
        if (!shown)
            line.clear();
        std::string prefix = m_p.promptPrefix;
        // Where the cursor goes back to once the line is drawn (none: it stays at its end).
        std::optional<size_t> cursorAt;
        if (line.empty() && m_retryPlaceholder) {
            // The box after a failed turn, as Claude Code draws it.
            prefix.clear();
            line = RecordedScreens::claudeRetryPlaceholder;
            cursorAt = RecordedScreens::claudePromptCells;
        } else if (line.empty() && !m_s.text("input.placeholder").empty()) {
            line = placeholder(m_s.text("input.placeholder"), m_s.text("input.placeholder_cursor"));
            if (!m_s.text("input.placeholder_cursor").empty())
                cursorAt = visibleWidth(prefix);
        }
        // An input line wider than the screen wrapped: its earlier rows are drawn anew too.
        const size_t rows = promptRowsDrawn;
        out((rows > 1 ? "\x1b[" + std::to_string(rows - 1) + "A" : std::string()) + "\r\x1b[J"
            + prefix + line);
        winsize size {};
        const size_t columns
            = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        const size_t width = visibleWidth(prefix + line);
        promptRowsDrawn = std::max<size_t>(1, (width + columns - 1) / columns);
        if (cursorAt && promptRowsDrawn == 1) {
            out("\r\x1b[" + std::to_string(*cursorAt) + "C");
            promptRowsDrawn = 1;
        }
    }

    // A placeholder drawn dim, its first character in the cursor's look when one is given
    // (reverse, underline, or plain under the terminal's own cursor).
    static std::string placeholder(const std::string &text, const std::string &cursor)
    {
        if (cursor.empty() || text.empty())
            return "\x1b[2m" + text + "\x1b[22m";
        size_t first = 1;
        while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
            ++first;
        const std::string letter = text.substr(0, first);
        std::string drawn = letter;
        if (cursor == "reverse")
            drawn = "\x1b[7m" + letter + "\x1b[27m";
        else if (cursor == "underline")
            drawn = "\x1b[4m" + letter + "\x1b[24m";
        return drawn + "\x1b[2m" + text.substr(first) + "\x1b[22m";
    }

    // Characters of `text` that take a cell, escape sequences left out.
    static size_t visibleWidth(const std::string &text)
    {
        size_t count = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\x1b')
                i = endOfSequence(text, i);
            else
                count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        }
        return count;
    }

    static size_t characters(const std::string &utf8)
    {
        size_t count = 0;
        for (const unsigned char c : utf8)
            count += (c & 0xC0) != 0x80;
        return count;
    }

    void clearInput()
    {
        m_input.clear();
        m_burst.clear();
        m_pasted = false;
    }

    // False when the CLI should end. The input line is drawn again once per read, as the CLIs
    // draw it (a pasted text shows once, not once per character).
    bool handle(const std::string &chunk)
    {
        bool typed = false;
        const auto drawTyped = [&] {
            if (std::exchange(typed, false) && echoing())
                drawPrompt();
        };
        // Keys faster than typing (more than one character in a read) are held as a burst when
        // the scenario folds bursts.
        const long foldMs = m_s.number("input.burst_fold_ms", 0);
        const bool burst = foldMs > 0 && (!m_burst.empty() || printables(chunk) > 1);
        for (size_t i = 0; i < chunk.size(); ++i) {
            const char c = chunk[i];
            if (chunk.compare(i, 6, "\x1b[200~") == 0 || chunk.compare(i, 6, "\x1b[201~") == 0) {
                i += 5;
                continue;
            }
            // What was typed shows before a key that clears, ends or submits the line.
            if (c == '\x1b' || c == '\x03' || c == '\x04' || c == '\r' || c == '\x15')
                drawTyped();
            if (c == '\x1b' || c == '\x03') {
                if (c == '\x03' && m_p.name == "ollama" && m_input.empty())
                    out("\r\nUse Ctrl + d or /bye to exit.\r\n");
                clearInput();
                drawPrompt();
                continue;
            }
            // Ctrl-E: the cursor already stands at the line's end. Ctrl-U: the line's kill.
            if (c == '\x05')
                continue;
            if (c == '\x15') {
                if (m_s.text("input.clear_keys") != "off")
                    clearInput();
                drawPrompt();
                continue;
            }
            if (c == '\x04')
                return false;
            if (c == '\r') {
                // A burst an Enter ends shows at once.
                if (!m_burst.empty()) {
                    m_input += std::exchange(m_burst, {});
                    drawPrompt();
                }
                if (!m_input.empty()) {
                    const std::string text = m_input;
                    clearInput();
                    m_retryPlaceholder = false;
                    if (m_inTurn && m_s.flag("turn.queue_typed")) {
                        // Filed in the CLI's own queue, shown under the input line.
                        m_queued.push_back(text);
                        log("queued", text);
                        if (m_p.name == "codex") {
                            out("\r\x1b[K\u2022 Messages to be submitted after next tool call "
                                "(press esc to interrupt and send immediately)\r\n  \u21B3 "
                                + text + "\r\n");
                            m_queuedLines += 2;
                        } else {
                            out("\r\x1b[K  Queued \u00B7 ctrl+x ctrl+s to send now\r\n");
                            ++m_queuedLines;
                        }
                        drawPrompt();
                    } else if (m_inTurn) {
                        // Taken while a turn runs, as a message for the CLI's next turn.
                        log("submit", text);
                        drawPrompt();
                    } else if (!turn(text)) {
                        return false;
                    }
                } else {
                    // An Enter on an empty prompt does nothing, but tests ask whether one came.
                    log("empty-enter", "");
                }
                continue;
            }
            if (burst) {
                // Keys coming redraw the input line (its placeholder still), and nothing more.
                if (m_burst.empty())
                    drawPrompt();
                m_burst += c == '\n' ? ' ' : c;
                m_burstEndsAt = nowMs() + foldMs;
                continue;
            }
            if (c == '\x7f') {
                if (!m_input.empty())
                    m_input.pop_back();
            } else {
                m_input += c == '\n' ? ' ' : c;
            }
            typed = true;
        }
        drawTyped();
        return true;
    }

    static size_t printables(const std::string &chunk)
    {
        size_t count = 0;
        for (size_t i = 0; i < chunk.size(); ++i) {
            if (chunk[i] == '\x1b')
                i = endOfSequence(chunk, i);
            else if (static_cast<unsigned char>(chunk[i]) >= 0x20)
                ++count;
        }
        return count;
    }

    // The configured MCP server, started as the real CLIs start theirs before the first prompt.
    void connectAgent()
    {
        m_agent = std::make_unique<McpAgent>(
            [](const std::string &kind, const std::string &text) { log(kind, text); });
        if (!m_agent->connect(m_p.name))
            out("MCP server tallowin failed to start\r\n");
    }

    // The server and its tools, as Codex's "/mcp verbose" lists them.
    void listServer()
    {
        out("\U0001F50C  MCP Tools\r\n\r\n");
        const QStringList tools = m_agent ? m_agent->tools() : QStringList();
        if (tools.isEmpty()) {
            out("  \u2022 tallowin: failed (0 tools)\r\n");
        } else {
            out("  \u2022 tallowin: connected (" + std::to_string(tools.size()) + " tools)\r\n");
            out("    \u2022 Tools: " + tools.join(QStringLiteral(", ")).toStdString() + "\r\n");
        }
        drawPrompt();
    }

    // A dispatch answered through the workspace tools.
    void agentTurn(const std::string &text)
    {
        setTitle(m_p.workingTitle);
        for (const std::string &line : m_p.workingLines)
            out(line + "\r\n");
        const std::string said = m_agent->answer(
            text, m_s.text("turn.reply", "Hello! You asked: \u201C{request}\u201D"),
            m_s.text("turn.payload"), m_s.flag("turn.records"));
        if (!m_p.workingLines.empty())
            out("\x1b[" + std::to_string(m_p.workingLines.size()) + "A\r\x1b[J");
        out("\u23FA " + said + "\r\n");
        setTitle(m_p.doneTitle);
        drawPrompt();
    }

    bool turn(const std::string &text)
    {
        log("submit", text);
        out("\r\n");
        if (text == "/login" && m_s.flag("auth.login")) {
            std::ofstream(loginMark(m_p));
            log("event", "signed-in");
            out("Login successful.\r\n");
            drawPrompt();
            return true;
        }
        const std::string kind = m_s.text("turn", "reply");
        if (kind == "quiet")
            return true;
        if (kind == "agent" && text == "/mcp") {
            listServer();
            return true;
        }
        if (kind == "agent" && m_agent) {
            agentTurn(text);
            return true;
        }
        if (kind == "permission")
            return permission();
        setTitle(m_p.workingTitle);
        drawStatusLines();
        // A CLI that folds bursts or queues typed texts keeps its input line live under the
        // working status.
        const bool liveInput = m_s.number("input.burst_fold_ms", 0) > 0
            || m_s.flag("turn.queue_typed") || m_s.flag("input.in_turn");
        if (liveInput)
            drawPrompt();
        m_working = true;
        m_redrawnAt = m_spunAt = m_turnStartedAt = nowMs();
        const long ms = m_s.number("turn.ms", kind == "working" ? -1 : 50);
        std::string chunk;
        if (ms != 0) {
            // Working: only a stop key ends the turn early.
            const long long deadline = nowMs() + ms;
            while (ms < 0 || nowMs() < deadline) {
                int wait = ms < 0 ? -1 : static_cast<int>(std::max(0LL, deadline - nowMs()));
                if (liveInput || m_spinnerMs > 0) {
                    const int wake = nextWake();
                    wait = wait < 0 ? wake : (wake < 0 ? wait : std::min(wait, wake));
                }
                chunk.clear();
                if (!readInput(chunk, wait))
                    return false;
                const char stop = m_p.ctrlCInterrupts ? '\x03' : '\x1b';
                if (chunk.find(stop) != std::string::npos) {
                    m_working = false;
                    // The status lines go at a stop, as the real CLIs take them away, with the
                    // queued lines under them and the input line the cursor stands on.
                    const size_t drawn = statusLinesAbove() + m_queuedLines;
                    m_queuedLines = 0;
                    if (m_lineSpinner)
                        out("\r\x1b[K");
                    if (drawn > 0)
                        out("\r\x1b[" + std::to_string(drawn)
                            + "A\x1b[J\u23BF  Interrupted by "
                              "user\r\n");
                    else
                        out("\r\n  Interrupted by user\r\n");
                    log("event", "interrupted");
                    // The stopped message goes back into the input line.
                    if (m_s.flag("interrupt.restores"))
                        m_input = text;
                    setTitle(m_p.idleTitle);
                    drawPrompt();
                    // What the CLI itself queued runs at once, as Claude Code runs it.
                    if (m_s.flag("interrupt.runs_queue") && !m_queued.empty()) {
                        const std::string next = m_queued.front();
                        m_queued.erase(m_queued.begin());
                        log("event", "queue-started");
                        return turn(next);
                    }
                    return true;
                }
                if (liveInput) {
                    m_inTurn = true;
                    const bool going = chunk.empty() || handle(chunk);
                    m_inTurn = false;
                    if (!going)
                        return false;
                    wake();
                }
                spin();
                if (ms >= 0 && nowMs() >= deadline)
                    break;
            }
        }
        m_working = false;
        // The turn's status lines go once it ends, as the real CLIs redraw them.
        if (m_lineSpinner)
            out("\r\x1b[K");
        if (const size_t drawn = statusLinesAbove() + std::exchange(m_queuedLines, 0); drawn > 0)
            out("\x1b[" + std::to_string(drawn) + "A\r\x1b[J");
        if (kind == "error" && m_p.name == "codex") {
            // Its provider refused the request: Codex's error line, and its input line as before.
            out(std::string(RecordedScreens::codexErrorLine) + "\x1b[39;49m\r\n");
            log("event", "error-turn");
        } else if (kind == "error") {
            // The request never reached the API: the turn ends in Claude Code's error line, and
            // its box asks for the next message.
            out(std::string(RecordedScreens::claudeErrorLine) + "\r\n");
            log("event", "error-turn");
            m_retryPlaceholder = true;
        } else {
            out("\u23FA " + m_s.text("turn.reply", "Done.") + "\r\n");
        }
        if (kind == "background" && !m_p.backgroundLine.empty())
            out(m_p.backgroundLine + "\r\n");
        setTitle(m_p.doneTitle);
        drawPrompt();
        // The CLI's own queue runs once the turn is over.
        if (!m_queued.empty()) {
            const std::string next = m_queued.front();
            m_queued.erase(m_queued.begin());
            log("event", "queue-started");
            return turn(next);
        }
        return true;
    }

    bool permission()
    {
        out("Bash command\r\n  rm -rf build\r\nDo you want to proceed?\r\n"
            "\u276F 1. Yes\r\n  2. No, and tell me what to do differently (esc)\r\n");
        log("event", "permission-menu");
        std::string chunk;
        while (readInput(chunk, -1)) {
            if (chunk.find('1') != std::string::npos || chunk.find('\r') != std::string::npos) {
                log("event", "permission-approved");
                out("\u23FA Approved.\r\n");
                break;
            }
            if (chunk.find('2') != std::string::npos || chunk.find('\x1b') != std::string::npos) {
                log("event", "permission-declined");
                break;
            }
        }
        drawPrompt();
        return true;
    }

    const Persona &m_p;
    const Scenario &m_s;
    std::unique_ptr<McpAgent> m_agent;
    std::string m_input;
    // A burst of keys not drawn yet, and when it counts as ended; the input came as a paste.
    std::string m_burst;
    long long m_burstEndsAt = 0;
    bool m_pasted = false;
    // Texts an Enter filed in the CLI's own queue while a turn worked (turn.queue_typed).
    std::vector<std::string> m_queued;
    // The last turn failed: the empty input line shows the box's retry placeholder.
    bool m_retryPlaceholder = false;
    size_t m_queuedLines = 0;
    bool m_inTurn = false;
    bool m_working = false;
    const long m_redrawMs = m_s.number("input.redraw_ms", 0);
    long long m_redrawnAt = nowMs();
    const long m_spinnerMs = m_s.number("turn.spinner_ms", 0);
    const bool m_lineSpinner = m_s.text("turn.spinner") == "line";
    const bool m_titleEveryFrame = m_s.text("turn.spinner_title") == "frame";
    long long m_spunAt = nowMs();
    long long m_turnStartedAt = nowMs();
    unsigned m_frame = 0;
    long long m_promptShownAt = 0;
    bool m_echoHeld = m_s.number("echo.delay_ms", 0) > 0;
};

} // namespace

int main(int argc, char **argv)
{
    const std::string invokedAs = argc > 0 ? argv[0] : "";
    const Persona *persona = personaFor(invokedAs);
    if (!persona) {
        std::fprintf(stderr, "fake CLI: unknown persona %s\n", invokedAs.c_str());
        return 2;
    }
    const char *home = std::getenv("FAKE_CLI_HOME");
    const std::string base = std::string(home ? home : ".") + "/" + persona->name;
    logFile.open(base + ".log", std::ios::app);
    const Scenario scenario = Scenario::load(base + ".scenario");
    titlesShown = scenario.text("titles") != "off";

    std::vector<std::string> args(argv + 1, argv + argc);
    std::string joined;
    for (const std::string &a : args)
        joined += (joined.empty() ? "" : "\x1f") + a;
    log("argv", joined);
    char cwd[4096] = {};
    log("cwd", getcwd(cwd, sizeof cwd) ? cwd : "");
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TERM=", 0) == 0 || entry.rfind("COLORTERM=", 0) == 0
            || entry.rfind("PATH=", 0) == 0 || entry.rfind("TALLOWIN_", 0) == 0
            || entry.rfind("CLAUDE_CODE_", 0) == 0)
            log("env", entry);
    }

    if (const int code = answerProbe(*persona, args, scenario); code >= 0)
        return code;

    if (scenario.flag("start.ignore_hangup")) {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
    }
    out(scenario.text("start.print"));
    if (scenario.flag("start.show_prompt") && !args.empty() && args.back().rfind("-", 0) != 0) {
        std::string shown = "\u203A ";
        for (const char c : args.back())
            shown += c == '\n' ? std::string("\r\n  ") : std::string(1, c);
        out(shown + "\r\n\r\n");
    }
    if (const long code = scenario.number("start.exit", -1); code >= 0) {
        log("event", "exit " + std::to_string(code));
        return static_cast<int>(code);
    }

    termios saved {};
    const bool isTty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (isTty) {
        termios raw = saved;
        cfmakeraw(&raw);
        raw.c_oflag |= OPOST | ONLCR;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    const int code = Cli(*persona, scenario).run();
    if (isTty)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return code;
}
