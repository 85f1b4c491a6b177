#pragma once

#include "api/credentials/broker_error.h"
#include "api/credentials/keyring.h"
#include "api/credentials/workspace_credential.h"
#include "helper_options.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// A process environment as "NAME=value" entries, in their order.
using EnvironmentEntries = QList<QByteArray>;

std::optional<QByteArray> environmentValue(const EnvironmentEntries &environment,
                                           const QByteArray &name);

// Where the runtime may be, in order, for the folder that holds the helper: the build tree's and
// the deployed layout ("runtime/" beside the helper), then the installed one
// ("<prefix>/lib/tallowin/runtime" for a helper in "<prefix>/bin").
QStringList mcpRuntimeCandidates(const QString &helperFolder);
// The first candidate that is an executable file.
std::optional<QString> locateMCPRuntime(const QString &helperFolder);

// The helper's environment with the credential and the options set for the runtime. The
// credential travels to the runtime this way only.
EnvironmentEntries runtimeEnvironment(EnvironmentEntries environment, const HelperOptions &options,
                                      const WorkspaceCredential &credential);
// The hook word alone, or nothing.
QList<QByteArray> runtimeArguments(const HelperOptions &options);

struct RuntimeLaunch
{
    QString runtime;
    QList<QByteArray> arguments;
    EnvironmentEntries environment;
};
// A fail-open hook found no key of the agent's own: exit 0 without a word.
struct QuietExit
{
};
using HelperPreparation = std::variant<RuntimeLaunch, QuietExit, BrokerError>;

// Everything before the runtime starts: arguments, credential, workspace check, runtime file.
// `helperFolder` is the folder of the running executable, none when it is unknown.
HelperPreparation prepareRuntimeLaunch(const QStringList &arguments,
                                       const EnvironmentEntries &environment,
                                       const std::optional<QString> &helperFolder,
                                       const Keyring &keyring);

// The folder of the running executable as the kernel records it. Never argv[0]: whoever starts
// the helper chooses that, and the runtime found beside it receives the workspace key.
std::optional<QString> runningProgramFolder();

// Replaces the helper with the runtime (exec), which keeps the helper's process, standard
// handles and signals. Returns only when it could not start: none.
std::optional<int> runRuntime(const RuntimeLaunch &launch);
