#pragma once

#include "api/api_error.h"
#include "api/client_id.h"
#include "api/credentials/broker_error.h"
#include "installers/helper_deployment.h"
#include "installers/install_plan.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <variant>

struct WorkspaceSourceActivityDTO;

// The sources service's pure rules: which credential a tool uses, how activity records map to
// tools, the helper's version and the one text of every failure. Any thread.

// The Claude desktop app shares Claude Code's credential; every other tool has its own.
ClientID credentialClient(ClientID client);
// The keyring's client key of a tool: the credential client's raw id ("claude" for both
// Claude tools).
QString credentialClientKey(ClientID client);

// At most one activity record per tool: providers are matched lower-cased ("claude-mcp",
// "claude", "claude-code"; "cursor-mcp", "cursor"; "codex-mcp", "codex"), a later record for a
// tool replaces an earlier one, and every other provider is dropped. None maps to the Claude
// desktop app.
std::map<ClientID, WorkspaceSourceActivityDTO>
groupSourceActivity(const QList<WorkspaceSourceActivityDTO> &records);

// The version of the helper at `helperPath`: "CFBundleShortVersionString" of the
// "tallowin-info.json" beside it. None when no executable file is there or the info file or
// its value is missing.
std::optional<QString> helperVersion(const QString &helperPath);

// Where a tool's live check is sent: the credential's API address, with "https://" in front
// when it does not begin with "http". An address that forms no http(s) URL with a host gives an
// empty URL (the check then fails rather than going anywhere else).
QUrl probeBaseURL(const QString &apiUrl);

// What provisioning a credential failed with, in the person's words; never the request id.
QString provisioningErrorText(const APIError &error);

// Every failure of the sources service.
using SourcesError = std::variant<BrokerError, APIError, InstallerError, ConfigJSON::SyntaxError,
                                  FileSystemError, HelperDeployError>;

SourcesError sourcesError(const InstallerFailure &failure);
SourcesError sourcesError(const std::variant<APIError, BrokerError> &failure);
SourcesError sourcesError(const std::variant<HelperDeployError, FileSystemError> &failure);

// The one user text of a failure: a keyring error's recovery text, an API error's provisioning
// text, else the error's own description.
QString sourcesErrorMessage(const SourcesError &error);

// The failure's own description (a disconnect-all line reads it).
QString sourcesErrorDescription(const SourcesError &error);
