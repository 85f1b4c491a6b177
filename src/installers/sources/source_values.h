#pragma once

#include "api/client_id.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

struct ClientInstallStatus;
struct WorkspaceSourceActivityDTO;

// The values of the sources view: one row per AI tool, its connection state, its write
// activity and the outcome of its last live check. Pure; any thread.

// "Claude Code", "Claude Desktop", "Cursor (IDE & Agent)", "Codex".
QString sourceDisplayName(ClientID client);

// How a state is coloured; the screen maps it to the kit's status colours.
enum class SourceTone { Success, Warning, Error, Neutral };

// The main button of a row.
enum class SourcePrimaryAction {
    Connect,
    Verify,
    Repair,
    Reconnect,
    GrantAccess,
    UpdateClient,
    None
};

// "Connect", "Verify connection", ...; empty for `none` (no button).
QString sourcePrimaryActionTitle(SourcePrimaryAction action);

// How a tool's connection stands. Built through the named constructors, so the fields a case
// does not carry stay empty and equality compares the case and its values.
struct SourceConnectionState
{
    enum class Kind {
        ConfiguredUnverified,
        Connected,
        Drifted,
        InvalidConfig,
        PermissionDenied,
        UnsupportedVersion, // no rule yields it
        NotInstalled,
        DetectedNotConfigured,
        HelperUnavailable,
    };

    Kind kind = Kind::NotInstalled;
    std::optional<QDateTime> lastVerified; // configuredUnverified (maybe), connected (always)
    QString reason; // drifted
    QString path; // invalidConfig, permissionDenied
    QString detected; // unsupportedVersion
    QString minimum; // unsupportedVersion

    static SourceConnectionState configuredUnverified(std::optional<QDateTime> lastVerified)
    {
        SourceConnectionState state {Kind::ConfiguredUnverified};
        state.lastVerified = std::move(lastVerified);
        return state;
    }
    static SourceConnectionState connected(QDateTime lastVerified)
    {
        SourceConnectionState state {Kind::Connected};
        state.lastVerified = std::move(lastVerified);
        return state;
    }
    static SourceConnectionState drifted(QString reason)
    {
        SourceConnectionState state {Kind::Drifted};
        state.reason = std::move(reason);
        return state;
    }
    static SourceConnectionState invalidConfig(QString path)
    {
        SourceConnectionState state {Kind::InvalidConfig};
        state.path = std::move(path);
        return state;
    }
    static SourceConnectionState permissionDenied(QString path)
    {
        SourceConnectionState state {Kind::PermissionDenied};
        state.path = std::move(path);
        return state;
    }
    static SourceConnectionState unsupportedVersion(QString detected, QString minimum)
    {
        SourceConnectionState state {Kind::UnsupportedVersion};
        state.detected = std::move(detected);
        state.minimum = std::move(minimum);
        return state;
    }
    static SourceConnectionState notInstalled() { return {Kind::NotInstalled}; }
    static SourceConnectionState detectedNotConfigured() { return {Kind::DetectedNotConfigured}; }
    static SourceConnectionState helperUnavailable() { return {Kind::HelperUnavailable}; }

    QString label() const;
    SourceTone tone() const;
    SourcePrimaryAction primaryAction() const;

    bool operator==(const SourceConnectionState &) const = default;
};

// Whether the tool's MCP path has written to the workspace.
struct SourceActivityState
{
    enum class Kind { Active, NeverObserved };

    Kind kind = Kind::NeverObserved;
    QDateTime lastWrite; // active only
    bool recent = false; // active: at most a day before the row was built (or later)

    static SourceActivityState active(QDateTime lastWrite, bool recent)
    {
        return {Kind::Active, std::move(lastWrite), recent};
    }
    static SourceActivityState neverObserved() { return {}; }

    bool operator==(const SourceActivityState &) const = default;
};

// The outcome of the last live check of a tool. Stored as an object with one key, the case
// name, over an object of its values: {"verified": {"at"}}, {"failed": {"at", "reason"}},
// {"never": {}}; dates are seconds since 2001-01-01T00:00:00Z.
struct SourceVerification
{
    enum class Kind { Verified, Failed, Never };

    Kind kind = Kind::Never;
    QDateTime at; // verified, failed
    QString reason; // failed: the person's text of the failure

    static SourceVerification verified(QDateTime at) { return {Kind::Verified, std::move(at), {}}; }
    static SourceVerification failed(QDateTime at, QString reason)
    {
        return {Kind::Failed, std::move(at), std::move(reason)};
    }
    static SourceVerification never() { return {}; }

    // `at` of verified and failed; none for never.
    std::optional<QDateTime> lastVerified() const;

    QJsonObject toJson() const;
    // The value, or the text of why it does not decode. Exactly one of "verified", "failed"
    // and "never" must be present (other keys are ignored), else the error is "Invalid number
    // of keys found, expected one.".
    static std::variant<SourceVerification, QString> decode(const QJsonValue &value);
    static std::optional<SourceVerification> fromJson(const QJsonValue &value);

    bool operator==(const SourceVerification &) const = default;
};

// Dates as the stored form writes them: seconds since 2001-01-01T00:00:00Z.
double referenceDateSeconds(const QDateTime &date);
QDateTime dateFromReferenceSeconds(double seconds);

// One row of the sources view, identified by its tool.
struct SourceRow
{
    ClientID client = ClientID::Claude;
    SourceConnectionState state;
    SourceActivityState activity;
    std::optional<QString> helperVersion; // the same for every row
    std::optional<QString> workspaceId;
    std::optional<QDateTime> lastVerified;
    bool fromCache = false; // built while the workspace was unreachable

    QString id() const { return clientIDText(client); }
    SourcePrimaryAction primaryAction() const { return state.primaryAction(); }

    bool operator==(const SourceRow &) const = default;
};

// The state of a tool from its configuration check, its detected install path, its last
// verification and whether its credential is in the keyring.
SourceConnectionState deriveSourceConnectionState(const ClientInstallStatus &status,
                                                  const std::optional<QString> &installPath,
                                                  const SourceVerification &verification,
                                                  bool hasCredential);

// The activity of a tool from its activity record, if any. `last_write_at` is read with or
// without fractional seconds (the server writes milliseconds); text that does not read counts
// as no activity.
SourceActivityState deriveSourceActivity(const std::optional<WorkspaceSourceActivityDTO> &record,
                                         const QDateTime &now);

// "Never" for no date, else how long before `reference` the date was ("5 minutes ago"),
// worked out in whole seconds.
QString lastVerifiedText(const std::optional<QDateTime> &date, const QDateTime &reference);
