/*
 * Turns the installed coding tools into a list a model may choose from, and checks the model's
 * JSON answer against that same list. availableConnections gathers the choices, promptLine writes
 * each as one prompt line, and parse later keeps those answer fields that fit them. Callers must
 * hand parse the connections that went into the prompt, since kind, model and reasoning are looked
 * up there. changedFields is separate from that path: it compares two personas so that a person's
 * edits can be told apart. Nothing here keeps state between calls.
 */
#include "teams/suggest/persona_suggest.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_invoke.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/text_rules.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/add_agent.h"
#include "teams/recommend/team_recommend.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace PersonaSuggest {

namespace TextRules = TallowinKit::TextRules;

const QList<Field> &allFields()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QList<Field> fields {Field::Name,         Field::Role,  Field::Description,
                                      Field::Instructions, Field::Model, Field::Reasoning,
                                      Field::Avatar};
    return fields;
}

// Order counts for models and efforts: the same ids in another order compare as different.
bool Connection::operator==(const Connection &other) const
{
    if (kind != other.kind || efforts != other.efforts || models.size() != other.models.size())
        return false;
    // The sizes were found equal above, so indexing the other list cannot run past its end.
    for (qsizetype i = 0; i < models.size(); ++i) {
        if (models.at(i).first != other.models.at(i).first)
            return false;
    }
    return true;
}

QString Connection::promptLine() const
{
    // Lists at most promptModelCount ids to keep the line short. With 15 models the prompt names
    // the first 12, yet parse still accepts the other three, because it searches the connection's
    // full list.
    QStringList ids;
    for (qsizetype i = 0; i < models.size() && i < promptModelCount; ++i)
        ids.append(QLatin1Char('"') + models.at(i).first + QLatin1Char('"'));
    QString line = QStringLiteral("- kind \"") + kind + QStringLiteral("\" (") + label
        + QStringLiteral("): models ") + ids.join(QStringLiteral(", "));
    if (efforts.isEmpty())
        line += QStringLiteral("; no reasoning setting");
    else
        line += QStringLiteral("; reasoning one of ") + efforts.join(QStringLiteral(", "));
    return line;
}

// A tool must pass three tests in turn: it has an executable name, its readiness is acceptable,
// and the catalog has at least one model for it.
QList<Connection> availableConnections(const CLIReadinessMap &readiness,
                                       const CLICatalogStore &catalog)
{
    QList<Connection> connections;
    for (const QString &kind : TallowinKit::CoordinationContract::cliAgentKinds()) {
        if (!cliExecutableName(kind))
            continue;
        const auto reading = readiness.constFind(kind);
        // UnknownAuth passes too, so a tool whose sign-in state could not be determined is still
        // offered. A tool without a reading is left out.
        if (reading == readiness.cend()
            || (*reading != CLIReadiness::Ready && *reading != CLIReadiness::UnknownAuth))
            continue;
        const QList<CLICatalogOption> options = catalog.models(kind);
        if (options.isEmpty())
            continue;
        Connection connection;
        connection.kind = kind;
        connection.label = clientDisplayName(kind);
        for (const CLICatalogOption &option : options)
            connection.models.append({option.id, option.label});
        // Efforts stay empty when the catalog has no entry for the kind, and promptLine then says
        // "no reasoning setting".
        const auto entry = catalog.catalog().kinds.constFind(kind);
        if (entry != catalog.catalog().kinds.cend()) {
            for (const CLICatalogOption &effort : entry->efforts)
                connection.efforts.append(effort.id);
        }
        connections.append(connection);
    }
    return connections;
}

namespace {

// A string value trimmed and cut to `limit` characters; none for blanks and other types.
std::optional<QString> textField(const QJsonObject &object, const QString &key, int limit)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    // Trimming comes before the cut, so blanks at the start don't use up the limit.
    const QString text = TextRules::trimmed(value.toString());
    if (text.isEmpty())
        return std::nullopt;
    // Cuts between graphemes, so an emoji or accented letter made of several code units is not
    // split.
    return TextRules::graphemePrefix(text, limit);
}

std::optional<int> avatarField(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("avatar"));
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The whole-number and range tests come before the cast, which would otherwise turn 2.5
        // into 2.
        if (std::floor(number) != number || number < 1 || number > 8)
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value.isString()) {
        const QString text = value.toString();
        qsizetype at = 0;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (at == text.size())
            return std::nullopt;
        // toLongLong alone would also take surrounding spaces, so the characters are checked
        // first. A leading sign is allowed: "+3" gives 3, while "-3" passes this scan and fails
        // the range test.
        for (qsizetype i = at; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // A digit string too long for 64 bits leaves ok false and is refused here.
        if (!ok || number < 1 || number > 8)
            return std::nullopt;
        return static_cast<int>(number);
    }
    return std::nullopt;
}

QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (TextRules::isLineBreak(text[i]))
            return text.left(i);
    }
    return text;
}

} // namespace

// Each field is judged by itself, so one bad value drops that field and not the whole reply. Model
// and reasoning are the exception: they are read after the kind has matched a connection.
std::optional<Suggestion> parse(const QString &reply, const QList<Connection> &connections,
                                const QStringList &teammateNames)
{
    const std::optional<QJsonValue> found = extractJSONObject(reply);
    if (!found || !found->isObject())
        return std::nullopt;
    const QJsonObject object = found->toObject();
    Suggestion suggestion;
    if (const std::optional<QString> name = textField(object, QStringLiteral("name"), nameLimit)) {
        // The name has to fit on one line, so "Ana\nLead" becomes "Ana".
        const QString line = firstLine(*name);
        if (!line.isEmpty()) {
            suggestion.name = AddAgent::nameProblem(line, teammateNames)
                ? AddAgent::freeName(line, teammateNames)
                : line;
        }
    }
    suggestion.role = textField(object, QStringLiteral("role"), roleLimit);
    suggestion.description = textField(object, QStringLiteral("description"), descriptionLimit);
    suggestion.instructions = textField(object, QStringLiteral("instructions"), instructionsLimit);
    if (const std::optional<QString> kind = textField(object, QStringLiteral("kind"), 40)) {
        const auto connection
            = std::find_if(connections.cbegin(), connections.cend(),
                           [&](const Connection &offered) { return offered.kind == *kind; });
        // An unknown kind drops model and reasoning with it, as both have meaning just within a
        // connection.
        if (connection != connections.cend()) {
            suggestion.kind = *kind;
            if (const std::optional<QString> model
                = textField(object, QStringLiteral("model"), 120)) {
                // The id must match exactly, letter case included. Without a match the kind stays
                // and the model is absent, which applied() treats as no model change.
                for (const auto &[id, label] : connection->models) {
                    if (id == *model) {
                        suggestion.model = *model;
                        break;
                    }
                }
            }
            if (const std::optional<QString> reasoning
                = textField(object, QStringLiteral("reasoning"), 20)) {
                // Lower-cased before the lookup, so "High" is accepted where "high" is offered.
                const QString level = reasoning->toLower();
                if (AddAgent::offeredEfforts(connection->efforts).contains(level))
                    suggestion.reasoning = level;
            }
        }
    }
    suggestion.avatar = avatarField(object);
    // A JSON object without one usable field counts as no suggestion, which lets the service
    // report a failure instead of publishing an empty one.
    if (suggestion == Suggestion {})
        return std::nullopt;
    return suggestion;
}

Fields changedFields(const AgentRecipe &from, const AgentRecipe &to)
{
    Fields fields;
    if (from.name != to.name)
        fields.insert(Field::Name);
    if (from.role != to.role)
        fields.insert(Field::Role);
    if (from.tagline != to.tagline)
        fields.insert(Field::Description);
    if (from.persona != to.persona)
        fields.insert(Field::Instructions);
    // A change of tool counts as a model change, because Field has no value of its own for the
    // kind.
    if (from.model != to.model || from.effectiveKind() != to.effectiveKind())
        fields.insert(Field::Model);
    if (from.reasoningEffort != to.reasoningEffort)
        fields.insert(Field::Reasoning);
    if (from.avatar != to.avatar)
        fields.insert(Field::Avatar);
    return fields;
}

} // namespace PersonaSuggest
