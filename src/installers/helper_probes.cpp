/*
 * Answers whether a program can really be run, by checking its file and then starting it as a
 * child process and reading how it ended.
 */
#include "helper_probes.h"

#include "child_process.h"

#include <QFileInfo>

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool canLaunch(const QString &executable, const QStringList &arguments,
               std::chrono::milliseconds limit)
{
    ChildRun run;
    run.program = executable;
    run.arguments = arguments;
    run.limit = limit;
    const ChildExit exit = runChild(run);
    if (!exit.started())
        return false;
    // Still running at the limit proves that the system loaded the program, so it counts as
    // launched.
    if (exit.timedOut)
        return true;
    return !exit.signaled && exit.status != 126 && exit.status != 127;
}

std::optional<bool> runtimeNodeRuns(const QString &runtimeFolder,
                                    std::optional<std::chrono::milliseconds> bound)
{
    const QString node = runtimeFolder + QStringLiteral("/node");
    if (!isExecutableFile(node))
        return std::nullopt;
    // Without a bound canLaunch applies its own limit, and a timeout reads as launched; with one,
    // the same timeout reads as false.
    if (!bound)
        return canLaunch(node, {QStringLiteral("--version")});
    ChildRun run;
    run.program = node;
    run.arguments = {QStringLiteral("--version")};
    run.limit = *bound;
    const ChildExit exit = runChild(run);
    return exit.started() && !exit.timedOut && !exit.signaled && exit.status != 126
        && exit.status != 127;
}
