/*
 * Turns values from other layers into the forms the sources code works with: a tool into its
 * keyring key, activity records into one per tool, an API address into a checked URL, and several
 * failure variants into one SourcesError. Nothing here keeps state, so no call depends on an
 * earlier one. A failure takes two steps: a sourcesError overload widens it, then
 * sourcesErrorMessage or sourcesErrorDescription turns it into text.
 */
#include "sources_service_rules.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/application_info.h"
#include "memory/workspace_source_activity.h"
#include "tallowin_kit/coding_tool_aliases.h"

#include <QDir>
#include <QFileInfo>

ClientID credentialClient(ClientID client)
{
    return client == ClientID::ClaudeDesktop ? ClientID::Claude : client;
}

QString credentialClientKey(ClientID client)
{
    // Mapping comes before the text is made, so the desktop app never gets a key of its own;
    // lower-casing keeps the key independent of the case clientIDText uses.
    return clientIDText(credentialClient(client)).toLower();
}

std::map<ClientID, WorkspaceSourceActivityDTO>
groupSourceActivity(const QList<WorkspaceSourceActivityDTO> &records)
{
    std::map<ClientID, WorkspaceSourceActivityDTO> grouped;
    for (const WorkspaceSourceActivityDTO &record : records) {
        // A coding tool's source, under its kind or one of its client names, is its client's.
        const QString kind = TallowinKit::CodingToolAliases::foldedClientName(record.provider);
        // Two filters apply: the folded name must be a coding tool's kind, and that kind must also
        // name a ClientID.
        if (!CodingTools::withKind(kind))
            continue;
        // List order decides, not any date in the records: "cursor-mcp" followed by "cursor"
        // leaves the second record.
        if (const std::optional<ClientID> client = clientIDFromText(kind))
            grouped.insert_or_assign(*client, record);
    }
    return grouped;
}

std::optional<QString> helperVersion(const QString &helperPath)
{
    const QFileInfo helper(helperPath);
    // A directory or a file without execute permission counts as no helper. For a symbolic link,
    // the info file is sought beside the link, not beside its target.
    if (helperPath.isEmpty() || !helper.isFile() || !helper.isExecutable())
        return std::nullopt;
    // The info file alone: the environment must not stand in for the helper's own version.
    const ApplicationInfo info(helper.absoluteDir().filePath(ApplicationInfo::fileName),
                               [](const QString &) { return std::optional<QString>(); });
    return info.value(ApplicationInfo::shortVersionKey);
}

QUrl probeBaseURL(const QString &apiUrl)
{
    const QString text
        = apiUrl.startsWith(QLatin1String("http")) ? apiUrl : QStringLiteral("https://") + apiUrl;
    // Strict parsing rejects a malformed address instead of repairing it into a different one.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // The prefix test above saw only four letters, so a scheme such as "httpx" gets this far and
    // is turned away here.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QString provisioningErrorText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Sign in again, then choose Connect in Settings \u2192 Connections.");
    case APIError::Kind::Forbidden:
        // Only this exact code is read as a role problem; another code is shown as the server gave
        // it.
        if (error.code() == QLatin1String("forbidden"))
            return QStringLiteral("Your workspace role cannot provision MCP credentials. You need "
                                  "member access or higher.");
        return QStringLiteral("Server rejected the request (") + error.code()
            + QStringLiteral(").");
    case APIError::Kind::NotFound:
        return QStringLiteral("Workspace not found or you no longer have access.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many setup attempts. Wait a minute and try Connect again.");
    case APIError::Kind::Server:
        return error.message() + QStringLiteral(" (") + error.code() + QLatin1Char(')');
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Reconnect to the internet and try Connect again.");
    case APIError::Kind::Decoding:
        return QStringLiteral("Unexpected server response while provisioning MCP credentials.");
    case APIError::Kind::Cancelled:
        return QStringLiteral("Provisioning was cancelled.");
    }
    // Reached only by a kind without a case above, which would then show an empty text.
    return {};
}

SourcesError sourcesError(const InstallerFailure &failure)
{
    // Each alternative must also be one of SourcesError's types, or this does not compile.
    return std::visit([](const auto &error) -> SourcesError { return error; }, failure);
}

SourcesError sourcesError(const std::variant<APIError, BrokerError> &failure)
{
    return std::visit([](const auto &error) -> SourcesError { return error; }, failure);
}

SourcesError sourcesError(const std::variant<HelperDeployError, FileSystemError> &failure)
{
    return std::visit([](const auto &error) -> SourcesError { return error; }, failure);
}

QString sourcesErrorMessage(const SourcesError &error)
{
    return std::visit(
        [](const auto &failure) -> QString {
            using Failure = std::decay_t<decltype(failure)>;
            // Branches not taken are discarded per type, so recoveryText() is needed on
            // BrokerError alone; a new failure type falls to the last branch and needs
            // description().
            if constexpr (std::is_same_v<Failure, BrokerError>)
                return failure.recoveryText();
            else if constexpr (std::is_same_v<Failure, APIError>)
                return provisioningErrorText(failure);
            else
                return failure.description();
        },
        error);
}

QString sourcesErrorDescription(const SourcesError &error)
{
    return std::visit(
        [](const auto &failure) -> QString {
            using Failure = std::decay_t<decltype(failure)>;
            // Unlike the message above, a keyring error gives its description here, not its
            // recovery text.
            if constexpr (std::is_same_v<Failure, APIError>)
                return failure.errorDescription();
            else
                return failure.description();
        },
        error);
}
