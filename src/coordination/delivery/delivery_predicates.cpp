/*
 * Answers small questions about agents and tool traffic: how to label an agent's runtime, how to
 * write a map as JSON, whether a tool's answer reports success, and which integer a JSON value
 * holds. The functions keep no state and do not depend on each other. Input that does not fit
 * gives an empty optional, false or a fixed error text.
 */
#include "delivery_predicates.h"

#include "agents/providers/provider_registry.h"
#include "discussion/discussion_agent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The last path piece of a model ("org/name" -> "name"), the whole model without one.
QString shortModelName(const QString &model)
{
    // Empty pieces are skipped, so "org/name/" still gives "name"; a model of slashes alone has no
    // pieces and is returned whole.
    const QStringList pieces = model.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? model : pieces.last();
}

} // namespace

std::optional<QString> agentRuntimeLabel(const DiscussionAgent &agent,
                                         const ProviderRegistry &providers)
{
    const QString model = agent.model.value_or(QString()).trimmed();
    const QString shortModel = shortModelName(model);
    // The first kind that applies decides the label: embedded, then cloud, then CLI. An embedded
    // model prefers the registry's display name, then the short name, then a generic text.
    if (agent.embeddedProviderKind(providers)) {
        QString name = shortModel;
        if (const std::optional<EmbeddedModelInfo> info = providers.embeddedModel(model))
            name = info->displayName;
        else if (name.isEmpty())
            name = QStringLiteral("local model");
        return name + QStringLiteral(" — local, in-app");
    }
    if (const std::optional<QString> kind = agent.cloudProviderKind(providers)) {
        const std::optional<ProviderDescriptor> row = providers.find(*kind);
        const QString provider = row ? row->displayName : *kind;
        if (model.isEmpty())
            return provider + QStringLiteral(" — cloud");
        return model + QStringLiteral(" — cloud (") + provider + u')';
    }
    if (const std::optional<QString> kind = agent.cliKind()) {
        if (model.isEmpty())
            return *kind + QStringLiteral(" CLI");
        return *kind + QStringLiteral(" CLI · ") + shortModel;
    }
    return std::nullopt;
}

namespace {

// Recurses through lists and maps, so one refused value at any depth refuses the whole. An invalid
// QVariant falls to the default case; a JSON null has to be given as a nullptr variant.
bool isJsonCompatible(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Nullptr:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble());
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        return std::all_of(value.toList().cbegin(), value.toList().cend(), isJsonCompatible);
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), isJsonCompatible);
    }
    default:
        return false;
    }
}

} // namespace

QString jsonText(const QVariantMap &object)
{
    // Checked before the conversion because Qt would quietly write a non-finite number as null
    // instead of failing.
    if (!std::all_of(object.cbegin(), object.cend(), isJsonCompatible))
        return jsonEncodingFailedText;
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact));
}

bool toolResultSucceeded(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // The comparison is with the boolean itself, so "ok" given as 1 or "true" is not a success.
    if (object.value(QLatin1String("ok")) != QJsonValue(true))
        return false;
    const QJsonValue failure = object.value(QLatin1String("error"));
    return !failure.isString() || failure.toString().isEmpty();
}

std::optional<qint64> jsonIntValue(const std::optional<TallowinKit::JSONValue> &value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<QString> text = value->stringValue()) {
        // The pattern refuses text that toLongLong alone would take, such as " 5" with a leading
        // blank.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        if (!decimal.match(*text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 number = text->toLongLong(&ok);
        // "9223372036854775808" passes the pattern but is one above the 64-bit maximum, so the
        // conversion fails and nothing is returned.
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return value->intValue();
}
