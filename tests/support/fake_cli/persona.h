#pragma once

#include <string>
#include <vector>

// How one agent CLI looks and behaves on screen. The fake program picks its persona from the
// name it was started under (argv[0]), so one binary stands in for every CLI.
struct Persona
{
    std::string name; // "claude", "codex", "cursor-agent", "agy", "ollama"
    std::string promptPrefix; // what the input line starts with
    std::string idleTitle; // title while waiting for input ("" = none set)
    std::string workingTitle; // title during a turn
    std::string doneTitle; // title once a turn ended
    std::vector<std::string> workingLines; // drawn while a turn runs
    std::string backgroundLine; // the status line of a background task
    bool bracketedPaste = false; // asks the terminal for bracketed paste
    bool queriesCursor = false; // asks for the cursor position at start
    bool ctrlCInterrupts = false; // Ctrl-C (else ESC) stops a turn
};

// The persona for an invocation name (a path's last part); nullptr when unknown.
const Persona *personaFor(const std::string &invokedAs);
