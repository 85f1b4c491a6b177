/*
 * Carries named notifications between parts of the shell, each with a QVariant payload. A sender
 * packs its data with one of the payload functions and posts it on the hub; an observer gets the
 * QVariant and unpacks it with the matching reader. The readers check the stored type, because the
 * hub itself ties no name to a payload type. A payload function and its reader must therefore
 * change together.
 */
#include "shell_notifications.h"

#include "coordination/supervision/supervision_texts.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace ShellNotification {

QVariant destinationPayload(const QString &rawValue)
{
    return QVariant::fromValue(DestinationRequest {rawValue});
}

std::optional<QString> readDestination(const QVariant &payload)
{
    // The type must match exactly and nothing is converted: a plain QString, or an invalid
    // QVariant, gives no destination.
    if (payload.metaType() != QMetaType::fromType<DestinationRequest>())
        return std::nullopt;
    return payload.value<DestinationRequest>().rawValue;
}

QVariant deepLinkPayload(const DeepLinkRoute &route)
{
    return QVariant::fromValue(route);
}

std::optional<DeepLinkRoute> readDeepLink(const QVariant &payload)
{
    if (payload.metaType() != QMetaType::fromType<DeepLinkRoute>())
        return std::nullopt;
    return payload.value<DeepLinkRoute>();
}

QVariant workStoppedPayload(const WorkStopped &stopped)
{
    QVariantMap info {{QStringLiteral("text"), stopped.text}};
    // A missing scope leaves its key out, so the reader can tell it from an empty one.
    if (stopped.scope)
        info.insert(QStringLiteral("scope"), *stopped.scope);
    return info;
}

std::optional<WorkStopped> readWorkStopped(const QVariant &payload)
{
    if (payload.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap info = payload.toMap();
    const QVariant text = info.value(QStringLiteral("text"));
    // The text is required: a missing key gives an invalid QVariant, which fails this test as
    // well.
    if (text.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    WorkStopped stopped {text.toString(), std::nullopt};
    const QVariant scope = info.value(QStringLiteral("scope"));
    // The scope is optional, so one of another type is dropped while the text is still delivered.
    if (scope.metaType() == QMetaType::fromType<QString>())
        stopped.scope = scope.toString();
    return stopped;
}

QVariant reportBugPayload(const BugReportRequest &request)
{
    return QVariant::fromValue(request);
}

BugReportRequest readReportBug(const QVariant &payload)
{
    // Unlike the other struct readers, this one falls back to a default request, so a post without
    // a payload still yields one.
    if (payload.metaType() == QMetaType::fromType<BugReportRequest>())
        return payload.value<BugReportRequest>();
    return BugReportRequest {};
}

QVariant crashPayload(const CrashEvidence &evidence)
{
    return QVariant::fromValue(evidence);
}

std::optional<CrashEvidence> readCrash(const QVariant &payload)
{
    if (payload.metaType() != QMetaType::fromType<CrashEvidence>())
        return std::nullopt;
    return payload.value<CrashEvidence>();
}

QVariant restoreSessionPayload(const QList<DiscussionAgent> &agents)
{
    // The list is wrapped in a struct of its own, so the reader accepts only this payload and not
    // just any list of agents.
    return QVariant::fromValue(RestoredSession {agents});
}

std::optional<QList<DiscussionAgent>> readRestoreSession(const QVariant &payload)
{
    if (payload.metaType() != QMetaType::fromType<RestoredSession>())
        return std::nullopt;
    return payload.value<RestoredSession>().agents;
}

bool readShortIntakeDeck(const QVariant &payload)
{
    // The type is tested first because `toBool` would also convert other types, such as the number
    // 1.
    return payload.metaType() == QMetaType::fromType<bool>() && payload.toBool();
}

std::optional<QString> didntRestartText(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    return QStringLiteral("\u26A0\uFE0F ") + naturalList(names)
        + QStringLiteral(" didn't restart — wake ")
        + (names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
        + QStringLiteral(" from the participants list.");
}

// An empty list takes the plural form too and reads "Turning on 0 agents…".
QString turningOnText(const QStringList &displayNames)
{
    if (displayNames.size() == 1)
        return QStringLiteral("Turning on ") + displayNames.first() + QStringLiteral("…");
    return QStringLiteral("Turning on %1 agents…").arg(displayNames.size());
}

} // namespace ShellNotification

void ShellNotificationHub::post(const QString &name, const QVariant &payload)
{
    Q_EMIT posted(name, payload);
}

// The connection ends when `context` is destroyed, or earlier through the returned handle.
// Anything the handler captures must live as long as the connection does.
QMetaObject::Connection ShellNotificationHub::observe(const QString &name, const QObject *context,
                                                      std::function<void(const QVariant &)> handler)
{
    // `name` is captured by copy, since the caller's string may be gone when a post arrives.
    return connect(
        this, &ShellNotificationHub::posted, context,
        [name, handler = std::move(handler)](const QString &posted, const QVariant &payload) {
            // All observers share one signal, so each post reaches every lambda and this test
            // picks those that asked for the name.
            if (posted == name)
                handler(payload);
        });
}
