/*
 * Turns configuration checks, verification outcomes and activity records into the values a source
 * row shows, and converts verifications to and from their stored JSON. The derive functions pick a
 * case first, and label, tone and primaryAction then read only that case's kind. Decoding returns
 * either a value or an error text, so a malformed object is reported and never half filled. The
 * two date functions are inverses at millisecond precision, and both toJson and decode depend on
 * them agreeing on the same epoch.
 */
#include "source_values.h"

#include "agents/adapters/agent_client_texts.h"
#include "installers/client_installer.h"
#include "memory/workspace_source_activity.h"

#include <cmath>

namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr qint64 referenceEpochSeconds = 978307200;

// Covers both miscounts in decode: none of the case names present, or more than one.
const QString invalidKeysError = QStringLiteral("Invalid number of keys found, expected one.");

QString missingVerificationKey(const QString &key)
{
    return QStringLiteral("No value associated with key \"%1\".").arg(key);
}

QString verificationTypeMismatch(const QString &key, const QString &expected)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // first text is not taken for a placeholder.
    return QStringLiteral("Expected to decode %1 for key \"%2\".").arg(expected, key);
}

// Reads a required date ("at") of a case's object.
std::variant<QDateTime, QString> readVerificationDate(const QJsonObject &object, const QString &key)
{
    // A missing key reads back as an undefined value, which would also fail the number test below.
    // Checking presence first keeps "missing" apart from "wrong type"; a JSON null is present and
    // so counts as the wrong type.
    if (!object.contains(key))
        return missingVerificationKey(key);
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return verificationTypeMismatch(key, QStringLiteral("Double"));
    return dateFromReferenceSeconds(value.toDouble());
}

} // namespace

QString sourceDisplayName(ClientID client)
{
    switch (client) {
    case ClientID::Claude:
        return QStringLiteral("Claude Code");
    case ClientID::ClaudeDesktop:
        return QStringLiteral("Claude Desktop");
    case ClientID::Cursor:
        return QStringLiteral("Cursor (IDE & Agent)");
    case ClientID::Codex:
        return QStringLiteral("Codex");
    }
    // Reached only by a value outside the listed cases. With no default label in the switch, a
    // compiler that warns about unhandled enumerators can point here when a tool is added.
    return {};
}

QString sourcePrimaryActionTitle(SourcePrimaryAction action)
{
    switch (action) {
    case SourcePrimaryAction::Connect:
        return QStringLiteral("Connect");
    case SourcePrimaryAction::Verify:
        return QStringLiteral("Verify connection");
    case SourcePrimaryAction::Repair:
        return QStringLiteral("Repair");
    case SourcePrimaryAction::Reconnect:
        return QStringLiteral("Reconnect");
    case SourcePrimaryAction::GrantAccess:
        return QStringLiteral("Grant access");
    case SourcePrimaryAction::UpdateClient:
        return QStringLiteral("Update client");
    case SourcePrimaryAction::None:
        return {};
    }
    return {};
}

QString SourceConnectionState::label() const
{
    // ConfiguredUnverified also stands for a failed check and for a verified tool without its
    // credential, so this text does not prove that no check was ever made.
    switch (kind) {
    case Kind::ConfiguredUnverified:
        return QStringLiteral("Configured — not yet verified");
    case Kind::Connected:
        return QStringLiteral("Connected");
    case Kind::Drifted:
        return QStringLiteral("Needs repair");
    case Kind::InvalidConfig:
        return QStringLiteral("Configuration unreadable");
    case Kind::PermissionDenied:
        return QStringLiteral("Permission needed");
    case Kind::UnsupportedVersion:
        return QStringLiteral("Unsupported version");
    case Kind::NotInstalled:
        return QStringLiteral("Not installed");
    case Kind::DetectedNotConfigured:
        return QStringLiteral("Detected — not connected");
    case Kind::HelperUnavailable:
        return QStringLiteral("Helper missing");
    }
    return {};
}

SourceTone SourceConnectionState::tone() const
{
    switch (kind) {
    case Kind::Connected:
        return SourceTone::Success;
    case Kind::Drifted:
    case Kind::PermissionDenied:
    case Kind::UnsupportedVersion:
    case Kind::HelperUnavailable:
        return SourceTone::Warning;
    case Kind::InvalidConfig:
        return SourceTone::Error;
    // A failed live check arrives here as ConfiguredUnverified, so it is shown as neutral and not
    // as an error; Error is kept for a configuration that is invalid.
    case Kind::ConfiguredUnverified:
    case Kind::NotInstalled:
    case Kind::DetectedNotConfigured:
        return SourceTone::Neutral;
    }
    return SourceTone::Neutral;
}

SourcePrimaryAction SourceConnectionState::primaryAction() const
{
    switch (kind) {
    case Kind::DetectedNotConfigured:
        return SourcePrimaryAction::Connect;
    case Kind::ConfiguredUnverified:
    // A connected tool can still be checked again, so it shares the button of an unverified one.
    case Kind::Connected:
        return SourcePrimaryAction::Verify;
    case Kind::Drifted:
    case Kind::InvalidConfig:
        return SourcePrimaryAction::Repair;
    case Kind::PermissionDenied:
        return SourcePrimaryAction::GrantAccess;
    case Kind::UnsupportedVersion:
        return SourcePrimaryAction::UpdateClient;
    case Kind::HelperUnavailable:
        return SourcePrimaryAction::Reconnect;
    case Kind::NotInstalled:
        return SourcePrimaryAction::None;
    }
    return SourcePrimaryAction::None;
}

double referenceDateSeconds(const QDateTime &date)
{
    // The epoch is subtracted in whole milliseconds before the division, so fractions of a second
    // survive. A date 1,500 ms after the epoch gives 1.5, and dates before 2001 come out negative.
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceEpochSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounds because the sum and product are floating point and can land just under a whole
    // millisecond, which the integer cast would cut off. For example, 0.5 becomes 978307200.5
    // seconds and then 978307200500 ms.
    const double msecs
        = std::round((seconds + static_cast<double>(referenceEpochSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), Qt::UTC);
}

std::optional<QDateTime> SourceVerification::lastVerified() const
{
    // Goes by the kind, since a never value still holds a default, invalid date that must not pass
    // for a real one.
    if (kind == Kind::Never)
        return std::nullopt;
    return at;
}

QJsonObject SourceVerification::toJson() const
{
    // Writes exactly one case key, as decode demands. A check that passed one minute after the
    // epoch is stored as {"verified": {"at": 60}}.
    switch (kind) {
    case Kind::Verified:
        return {{QStringLiteral("verified"),
                 QJsonObject {{QStringLiteral("at"), referenceDateSeconds(at)}}}};
    case Kind::Failed:
        return {{QStringLiteral("failed"),
                 QJsonObject {{QStringLiteral("at"), referenceDateSeconds(at)},
                              {QStringLiteral("reason"), reason}}}};
    case Kind::Never:
        break;
    }
    return {{QStringLiteral("never"), QJsonObject {}}};
}

std::variant<SourceVerification, QString> SourceVerification::decode(const QJsonValue &value)
{
    if (!value.isObject())
        return QStringLiteral("Expected to decode Dictionary but found another value.");
    const QJsonObject object = value.toObject();
    static const QString names[]
        = {QStringLiteral("verified"), QStringLiteral("failed"), QStringLiteral("never")};
    int present = 0;
    QString name;
    for (const QString &candidate : names) {
        if (object.contains(candidate)) {
            ++present;
            name = candidate;
        }
    }
    // An empty object counts 0 and one holding both "verified" and "never" counts 2; both are
    // refused. Past this point the name is the single match, so the order of the list above does
    // not matter.
    if (present != 1)
        return invalidKeysError;
    const QJsonValue inner = object.value(name);
    if (!inner.isObject())
        return verificationTypeMismatch(name, QStringLiteral("Dictionary"));
    const QJsonObject values = inner.toObject();
    // The inner value had to be an object, but its contents are ignored for this case.
    if (name == QLatin1String("never"))
        return never();
    // The date is read before the reason, so a failed entry lacking both reports "at" as the
    // missing key.
    std::variant<QDateTime, QString> at = readVerificationDate(values, QStringLiteral("at"));
    if (const QString *error = std::get_if<QString>(&at))
        return *error;
    if (name == QLatin1String("verified"))
        return verified(std::get<QDateTime>(at));
    if (!values.contains(QLatin1String("reason")))
        return missingVerificationKey(QStringLiteral("reason"));
    const QJsonValue reason = values.value(QLatin1String("reason"));
    if (!reason.isString())
        return verificationTypeMismatch(QStringLiteral("reason"), QStringLiteral("String"));
    return failed(std::get<QDateTime>(at), reason.toString());
}

std::optional<SourceVerification> SourceVerification::fromJson(const QJsonValue &value)
{
    std::variant<SourceVerification, QString> decoded = decode(value);
    if (SourceVerification *verification = std::get_if<SourceVerification>(&decoded))
        return *verification;
    // Drops the error text, for callers that only need to know whether the value decodes.
    return std::nullopt;
}

SourceConnectionState deriveSourceConnectionState(const ClientInstallStatus &status,
                                                  const std::optional<QString> &installPath,
                                                  const SourceVerification &verification,
                                                  bool hasCredential)
{
    using Status = ClientInstallStatus::Kind;
    // Configuration problems win over any earlier verification: a drifted tool is shown as drifted
    // even if its last check passed. Only Configured goes on to the second switch.
    switch (status.kind) {
    case Status::Drifted:
        return SourceConnectionState::drifted(status.detail);
    case Status::InvalidConfig:
        return SourceConnectionState::invalidConfig(status.detail);
    case Status::PermissionDenied:
        return SourceConnectionState::permissionDenied(status.detail);
    case Status::HelperUnavailable:
        return SourceConnectionState::helperUnavailable();
    case Status::NotInstalled:
        // The install path matters only here, to tell a tool that is present but not set up from
        // one that was not found.
        return installPath ? SourceConnectionState::detectedNotConfigured()
                           : SourceConnectionState::notInstalled();
    case Status::Configured:
        break;
    }
    switch (verification.kind) {
    case SourceVerification::Kind::Verified:
        // A tool that lost its keyring credential is no longer connected.
        return hasCredential ? SourceConnectionState::connected(verification.at)
                             : SourceConnectionState::configuredUnverified(verification.at);
    case SourceVerification::Kind::Failed:
        // Keeps the time of the failed check but not its reason, which this state does not carry.
        return SourceConnectionState::configuredUnverified(verification.at);
    case SourceVerification::Kind::Never:
        break;
    }
    return SourceConnectionState::configuredUnverified(std::nullopt);
}

SourceActivityState deriveSourceActivity(const std::optional<WorkspaceSourceActivityDTO> &record,
                                         const QDateTime &now)
{
    // A missing record, a record without a write time and an unreadable time all end as never
    // observed.
    if (!record || !record->lastWriteAt)
        return SourceActivityState::neverObserved();
    const std::optional<QDateTime> lastWrite
        = AgentClientText::parseFlexibleDate(*record->lastWriteAt);
    if (!lastWrite)
        return SourceActivityState::neverObserved();
    // A write in the future counts as recent.
    const bool recent = lastWrite->msecsTo(now) <= qint64(86400) * 1000;
    // The limit is inclusive: exactly 86,400,000 ms ago is still recent, one millisecond more is
    // not. The write stays active either way.
    return SourceActivityState::active(*lastWrite, recent);
}

QString lastVerifiedText(const std::optional<QDateTime> &date, const QDateTime &reference)
{
    // Through the whole-second text, so fractions never reach the age.
    const QString text = date && date->isValid() ? date->toUTC().toString(Qt::ISODate) : QString();
    // An absent or invalid date both give empty text and so share this answer.
    if (text.isEmpty())
        return QStringLiteral("Never");
    const std::optional<QDateTime> parsed = AgentClientText::parseFlexibleDate(text);
    if (!parsed)
        return QStringLiteral("—");
    return AgentClientText::relativeAgeText(*parsed, reference);
}
