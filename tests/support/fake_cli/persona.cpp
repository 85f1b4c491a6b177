/*
 * Holds a fixed table of the known agent CLIs and looks one up by the last part of the path the
 * program was started under.
 */
#include "persona.h"

namespace {

const std::vector<Persona> &personas()
{
    // Entries are filled by position, so their order must follow the fields of Persona; the three
    // closing flags are bracketedPaste, queriesCursor and ctrlCInterrupts. Being static and const,
    // the table keeps the returned pointers valid.
    static const std::vector<Persona> all = {
        {"claude",
         "\u276F ",
         "\u2733 Claude Code",
         "\u2810 Fixing the login flow",
         "\u2733 Claude Code",
         {"\u273B Pondering\u2026 (3s \u00B7 \u2191 1.2k tokens \u00B7 esc to interrupt)"},
         "  \u23F5\u23F5 accept edits on \u00B7 1 shell \u00B7 ? for shortcuts",
         true,
         false,
         false},
        {"codex",
         "\u203A ",
         "codex",
         "\u280B Working",
         "Action Required",
         {"\u2022 Working (4s \u2022 esc to interrupt)"},
         "",
         false,
         true,
         false},
        {"cursor-agent",
         "\u2192 ",
         "Cursor Agent",
         "Cursor Agent",
         "Cursor Agent",
         {"  \u280B Generating  1.2k tokens", "  ctrl+c to stop"},
         "  2 tasks",
         false,
         false,
         true},
        {"agy",
         "> ",
         "Antigravity",
         "\u2819 Antigravity",
         "Antigravity",
         {"  Working\u2026"},
         "",
         false,
         false,
         false},
        {"ollama", ">>> ", "", "", "", {}, "", false, false, true},
    };
    return all;
}

} // namespace

const Persona *personaFor(const std::string &invokedAs)
{
    // "/opt/bin/codex" gives "codex". Without a slash, npos + 1 wraps to 0 and the whole name is
    // kept.
    const std::string base = invokedAs.substr(invokedAs.find_last_of('/') + 1);
    for (const Persona &p : personas()) {
        if (p.name == base)
            return &p;
    }
    return nullptr;
}
