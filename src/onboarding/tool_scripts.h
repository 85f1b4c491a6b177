#pragma once

#include <QString>

#include <optional>

class ScriptConsole;

// The coding tools' own sign-in commands, and the command scripts that install, update or sign
// in a tool in front of the person.

// The coding tools' table's sign-in command of exactly this kind ("claude auth login", ...);
// none for other kinds.
std::optional<QString> signInCommand(const QString &kind);
// The sign-in script of a kind with a sign-in command: its own login through the login shell.
std::optional<QString> signInScript(const QString &kind);

// Writes "tallowin-<name>.command" (UTF-8, atomically, mode 0755) into the user's private folder
// and opens it in the script console. True when the file was written, made executable and the
// window opened.
bool openCommandScript(ScriptConsole &console, const QString &name, const QString &script);
// The sign-in script under "login-<kind>"; false, writing nothing, without a sign-in command.
bool openSignInScript(ScriptConsole &console, const QString &kind);

// The mark of one numbered step of a tool's setup.
enum class SetupStepMark { Pending, Done, Unknown };
// "checkmark.circle.fill", "questionmark.circle", or "<step>.circle".
QString setupStepSymbol(int step, SetupStepMark mark);
