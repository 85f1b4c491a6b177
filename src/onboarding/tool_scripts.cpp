/*
 * Builds the shell scripts that sign a coding tool in, opens them in the console, and picks the
 * symbol for a setup step. A kind is looked up in the tools' table, its command is wrapped in a
 * script, and the script is written to disk, made executable and handed to the console, in that
 * order. A stage that finds nothing or fails ends the chain with an empty result or false.
 */
#include "onboarding/tool_scripts.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_installer.h"
#include "agents/adapters/coding_tools.h"
#include "foundation/private_folder.h"
#include "onboarding/script_console.h"

#include <QFile>
#include <QSaveFile>

std::optional<QString> signInCommand(const QString &kind)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    // Empty both for an unknown kind and for a known tool without a sign-in command; callers
    // cannot tell the two apart.
    return tool ? tool->signInCommand : std::nullopt;
}

std::optional<QString> signInScript(const QString &kind)
{
    const std::optional<QString> command = signInCommand(kind);
    if (!command)
        return std::nullopt;
    return QStringLiteral("#!/bin/sh\n# Dizuri \u2014 sign in to ") + clientDisplayName(kind)
        + QStringLiteral(". Close this window when finished.\n")
        + CLIInstaller::loginShellCommand(*command);
}

bool openCommandScript(ScriptConsole &console, const QString &name, const QString &script)
{
    // A fresh folder per script: a second attempt never rewrites a script the console may still
    // be about to run, and nobody else can have put anything where it goes.
    const std::optional<QString> folder = freshPrivateFolder(QStringLiteral("script"));
    if (!folder)
        return false;
    const QString path = *folder + QStringLiteral("/tallowin-") + name + QStringLiteral(".command");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0 || !file.commit())
        return false;
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther; // 0755
    // The mode is set after the commit, which is what puts the file at this path, and before the
    // console opens it.
    if (!QFile::setPermissions(path, mode))
        return false;
    return console.open(path);
}

bool openSignInScript(ScriptConsole &console, const QString &kind)
{
    const std::optional<QString> script = signInScript(kind);
    if (!script)
        return false;
    return openCommandScript(console, QStringLiteral("login-") + kind, *script);
}

QString setupStepSymbol(int step, SetupStepMark mark)
{
    switch (mark) {
    case SetupStepMark::Done:
        return QStringLiteral("checkmark.circle.fill");
    case SetupStepMark::Unknown:
        return QStringLiteral("questionmark.circle");
    case SetupStepMark::Pending:
        break;
    }
    // Only a pending step shows its number: step 2 gives "2.circle".
    return QString::number(step) + QStringLiteral(".circle");
}
