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
    if (exit.timedOut)
        return true;
    return !exit.signaled && exit.status != 126 && exit.status != 127;
}

std::optional<bool> runtimeNodeRuns(const QString &runtimeFolder)
{
    const QString node = runtimeFolder + QStringLiteral("/node");
    if (!isExecutableFile(node))
        return std::nullopt;
    return canLaunch(node, {QStringLiteral("--version")});
}
