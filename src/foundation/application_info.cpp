/*
 * Answers configuration lookups from two layers: values read once from a JSON file at
 * construction, and an environment lookup asked anew on each call, which wins. The typed and
 * trimmed getters all go through value(), so the override applies to them too. `m_environment` is
 * called unconditionally and must hold a callable.
 */
#include "application_info.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

ApplicationInfo::ApplicationInfo(const QString &infoFilePath, EnvironmentLookup environment)
    : m_environment(std::move(environment))
{
    QFile file(infoFilePath);
    // A file that does not open is passed over without a log line, leaving the file layer empty.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers failed parsing too, since the document is then null and not an object.
    if (!document.isObject()) {
        qCWarning(lcDesktop) << "the application info file is not a JSON object:" << infoFilePath;
        return;
    }
    const QJsonObject object = document.object();
    // Scalars are flattened to text so both layers share one form; nulls, arrays and nested
    // objects are left out and read as absent.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString())
            m_fileValues.insert(it.key(), v.toString());
        else if (v.isBool())
            m_fileValues.insert(it.key(),
                                v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (v.isDouble())
            m_fileValues.insert(it.key(), QString::number(v.toDouble()));
    }
}

ApplicationInfo ApplicationInfo::forRunningProgram()
{
    return ApplicationInfo(QDir(QCoreApplication::applicationDirPath()).filePath(fileName));
}

ApplicationInfo::EnvironmentLookup ApplicationInfo::processEnvironment()
{
    return [](const QString &name) -> std::optional<QString> {
        const QByteArray key = name.toUtf8();
        // A variable set to an empty string still counts as set and hides the file's value;
        // trimmedValue() then reports none, so version() for instance falls back to its default.
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
}

std::optional<QString> ApplicationInfo::value(const QString &key) const
{
    if (auto fromEnvironment = m_environment(key))
        return fromEnvironment;
    const auto it = m_fileValues.constFind(key);
    if (it == m_fileValues.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> ApplicationInfo::trimmedValue(const QString &key) const
{
    auto raw = value(key);
    if (!raw)
        return std::nullopt;
    const QString trimmed = raw->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<bool> ApplicationInfo::boolValue(const QString &key) const
{
    const auto raw = trimmedValue(key);
    if (!raw)
        return std::nullopt;
    // Case and surrounding blanks do not matter: " YES " is true. Other text, such as "2" or "on",
    // gives none, which lets the caller tell it from false.
    const QString lower = raw->toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("1")
        || lower == QLatin1String("yes"))
        return true;
    if (lower == QLatin1String("false") || lower == QLatin1String("0")
        || lower == QLatin1String("no"))
        return false;
    return std::nullopt;
}

QString ApplicationInfo::version() const
{
    return trimmedValue(shortVersionKey).value_or(QStringLiteral("0.0.0"));
}

QString ApplicationInfo::bundleIdentifier() const
{
    return trimmedValue(bundleIdentifierKey).value_or(QStringLiteral("com.tallowin.desktop"));
}

QString ApplicationInfo::websiteHost() const
{
    return trimmedValue(websiteHostKey).value_or(QStringLiteral("tallowin.com"));
}
