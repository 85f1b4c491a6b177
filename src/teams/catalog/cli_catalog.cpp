#include "cli_catalog.h"

#include "agents/adapters/coding_tools.h"
#include "teams/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

CLICatalog makeBuiltIn()
{
    CLICatalog catalog;
    catalog.version = QStringLiteral("bundled");
    for (const CodingTool &tool : CodingTools::all()) {
        if (!tool.bundledModels.isEmpty())
            catalog.kinds.insert(tool.kind,
                                 {.models = tool.bundledModels,
                                  .efforts = tool.bundledEfforts,
                                  .launch = LaunchSpec::bundledDefault(tool.kind)});
    }
    return catalog;
}

using StrictJson::readText;
using StrictJson::texts;

// The catalog's optional keys may also be null.
bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    return StrictJson::readOptionalText(object, key, out, StrictJson::Null::Absent);
}

std::optional<CLICatalogOption> decodeOption(const QJsonValue &value);

std::optional<QList<CLICatalogOption>> decodeOptions(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<CLICatalogOption> list;
    for (const QJsonValue &item : value.toArray()) {
        std::optional<CLICatalogOption> decoded = decodeOption(item);
        if (!decoded)
            return std::nullopt;
        list.append(std::move(*decoded));
    }
    return list;
}

std::optional<CLICatalogOption> decodeOption(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    CLICatalogOption decoded;
    if (!readText(object, QStringLiteral("id"), decoded.id)
        || !readText(object, QStringLiteral("label"), decoded.label)
        || !readOptionalText(object, QStringLiteral("minVersion"), decoded.minVersion))
        return std::nullopt;
    const QJsonValue versions = object.value(QStringLiteral("versions"));
    if (!versions.isUndefined() && !versions.isNull()) {
        decoded.versions = decodeOptions(versions);
        if (!decoded.versions)
            return std::nullopt;
    }
    return decoded;
}

QJsonArray encodeOptions(const QList<CLICatalogOption> &options)
{
    QJsonArray array;
    for (const CLICatalogOption &option : options) {
        QJsonObject object {{QStringLiteral("id"), option.id},
                            {QStringLiteral("label"), option.label}};
        if (option.versions)
            object.insert(QStringLiteral("versions"), encodeOptions(*option.versions));
        if (option.minVersion)
            object.insert(QStringLiteral("minVersion"), *option.minVersion);
        array.append(object);
    }
    return array;
}

} // namespace

const CLICatalog &CLICatalog::builtIn()
{
    static const CLICatalog catalog = makeBuiltIn();
    return catalog;
}

QList<CLICatalogOption> CLICatalog::versions(const QString &modelId, const QString &kind) const
{
    const auto entry = kinds.constFind(kind);
    if (entry == kinds.cend())
        return {};
    for (const CLICatalogOption &model : entry->models) {
        if (model.id == modelId)
            return model.versions.value_or(QList<CLICatalogOption>());
    }
    return {};
}

std::optional<QString> CLICatalog::bestVersion(const QString &modelId, const QString &kind,
                                               const std::optional<QString> &installed) const
{
    for (const CLICatalogOption &version : versions(modelId, kind)) {
        if (!version.minVersion || !installed || versionIsAtLeast(*installed, *version.minVersion))
            return version.id;
    }
    return std::nullopt;
}

bool CLICatalog::hasVersions(const QString &modelId, const QString &kind) const
{
    const auto entry = kinds.constFind(kind);
    if (entry == kinds.cend())
        return false;
    return std::any_of(entry->models.cbegin(), entry->models.cend(), [&](const auto &model) {
        return model.id == modelId && model.versions && !model.versions->isEmpty();
    });
}

LaunchSpec CLICatalog::effectiveLaunchSpec(const QString &kind) const
{
    const auto entry = kinds.constFind(kind);
    if (entry != kinds.cend() && entry->launch)
        return *entry->launch;
    return LaunchSpec::bundledDefault(kind);
}

QList<qint64> versionComponents(const QString &version)
{
    QString text = version.trimmed();
    while (text.startsWith(QLatin1Char('v')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('v')))
        text.chop(1);
    QList<qint64> components;
    for (const QString &piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype digits = 0;
        while (digits < piece.size() && piece.at(digits).isDigit())
            ++digits;
        bool ok = false;
        const qint64 number = piece.left(digits).toLongLong(&ok);
        components.append(ok ? number : 0);
    }
    return components;
}

bool versionIsAtLeast(const QString &version, const QString &minimum)
{
    QList<qint64> left = versionComponents(version);
    QList<qint64> right = versionComponents(minimum);
    const qsizetype length = std::max(left.size(), right.size());
    left.resize(length, 0);
    right.resize(length, 0);
    for (qsizetype i = 0; i < length; ++i) {
        if (left.at(i) != right.at(i))
            return left.at(i) > right.at(i);
    }
    return true;
}

std::optional<LaunchSpec> decodeLaunchSpec(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    LaunchSpec spec;
    const std::optional<QStringList> flags = texts(object.value(QStringLiteral("builtInFlags")));
    if (!flags || !readText(object, QStringLiteral("effortStyle"), spec.effortStyle))
        return std::nullopt;
    spec.builtInFlags = *flags;
    spec.modelFlag.reset();
    const std::pair<const char *, std::optional<QString> *> optionals[]
        = {{"modelFlag", &spec.modelFlag},
           {"effortFlag", &spec.effortFlag},
           {"effortConfigArg", &spec.effortConfigArg},
           {"effortCap", &spec.effortCap},
           {"identityFlag", &spec.identityFlag},
           {"objectiveFlag", &spec.objectiveFlag}};
    for (const auto &[key, field] : optionals) {
        if (!readOptionalText(object, QString::fromUtf8(key), *field))
            return std::nullopt;
    }
    const QJsonValue listArgs = object.value(QStringLiteral("modelListArgs"));
    if (!listArgs.isUndefined() && !listArgs.isNull()) {
        spec.modelListArgs = texts(listArgs);
        if (!spec.modelListArgs)
            return std::nullopt;
    }
    return spec;
}

QJsonObject encodeLaunchSpec(const LaunchSpec &spec)
{
    QJsonObject object {
        {QStringLiteral("builtInFlags"), QJsonArray::fromStringList(spec.builtInFlags)},
        {QStringLiteral("effortStyle"), spec.effortStyle}};
    const std::pair<const char *, const std::optional<QString> *> optionals[]
        = {{"modelFlag", &spec.modelFlag},
           {"effortFlag", &spec.effortFlag},
           {"effortConfigArg", &spec.effortConfigArg},
           {"effortCap", &spec.effortCap},
           {"identityFlag", &spec.identityFlag},
           {"objectiveFlag", &spec.objectiveFlag}};
    for (const auto &[key, field] : optionals) {
        if (*field)
            object.insert(QString::fromUtf8(key), **field);
    }
    if (spec.modelListArgs)
        object.insert(QStringLiteral("modelListArgs"),
                      QJsonArray::fromStringList(*spec.modelListArgs));
    return object;
}

std::optional<CLICatalog> decodeCLICatalog(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    CLICatalog catalog;
    const QJsonValue kinds = object.value(QStringLiteral("kinds"));
    if (!readText(object, QStringLiteral("version"), catalog.version) || !kinds.isObject())
        return std::nullopt;
    const QJsonObject byKind = kinds.toObject();
    for (auto it = byKind.begin(); it != byKind.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject entry = it.value().toObject();
        std::optional<QList<CLICatalogOption>> models
            = decodeOptions(entry.value(QStringLiteral("models")));
        std::optional<QList<CLICatalogOption>> efforts
            = decodeOptions(entry.value(QStringLiteral("efforts")));
        if (!models || !efforts)
            return std::nullopt;
        CLICatalogKind kind {std::move(*models), std::move(*efforts), std::nullopt};
        const QJsonValue launch = entry.value(QStringLiteral("launch"));
        if (!launch.isUndefined() && !launch.isNull()) {
            kind.launch = decodeLaunchSpec(launch);
            if (!kind.launch)
                return std::nullopt;
        }
        catalog.kinds.insert(it.key(), std::move(kind));
    }
    return catalog;
}

QJsonObject encodeCLICatalog(const CLICatalog &catalog)
{
    QJsonObject kinds;
    for (auto it = catalog.kinds.cbegin(); it != catalog.kinds.cend(); ++it) {
        QJsonObject entry {{QStringLiteral("models"), encodeOptions(it->models)},
                           {QStringLiteral("efforts"), encodeOptions(it->efforts)}};
        if (it->launch)
            entry.insert(QStringLiteral("launch"), encodeLaunchSpec(*it->launch));
        kinds.insert(it.key(), entry);
    }
    return {{QStringLiteral("version"), catalog.version}, {QStringLiteral("kinds"), kinds}};
}

std::optional<CLICatalog> decodeCLICatalogEnvelope(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return decodeCLICatalog(document.object().value(QStringLiteral("data")));
}
