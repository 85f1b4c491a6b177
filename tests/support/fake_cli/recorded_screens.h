#pragma once

// Pieces of the real CLIs' screens the fake draws byte for byte, as their recordings in
// tests/agents/fixtures/cli_screens hold them (a test checks they are there).
namespace RecordedScreens {

// Claude Code 2.1.358 with no network (claude-2.1.358-error-turn-97x28): the line a failed turn
// ends in, and its box's placeholder then, the first letter in reverse video under the cursor and
// the rest dim, after its prompt mark and a no-break space.
inline constexpr char claudeErrorLine[]
    = "\x1b[38;2;255;107;128m\xe2\x88\xb7\x1b[3G\x1b[3mAPI Error: Can't reach the API server "
      "\xe2\x80\x94 check your internet or DNS (ENOTFOUND)\x1b[23m\x1b[39m\x1b[K";
inline constexpr char claudeRetryPlaceholder[]
    = "\xe2\x9d\xaf\xc2\xa0\x1b[7mS\x1b[27m\x1b[2mend a message to try again";
// The cells before the placeholder's first letter, where the cursor stands.
inline constexpr int claudePromptCells = 2;

// Codex 0.177.4 whose provider answers 400 (codex-0.177.4-error-turn-97x28): the line its failed
// turn ends in, a red square and the provider's message; its input line is then as before.
inline constexpr char codexErrorLine[]
    = "\x1b[38;5;1;49m\xe2\x96\xa0 The model `gpt-5.1-codex` does not exist or you do not have "
      "access to it.";

} // namespace RecordedScreens
