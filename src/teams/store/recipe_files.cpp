/*
 * Reads and writes the persona and team store's JSON files, turning each into typed lists or maps.
 * Every typed reader goes through readFile, which checks the envelope, and then decodes the
 * payload in full; a failure at either step puts the file name in m_refused and gives back an
 * empty value. Every typed writer encodes its payload and ends in write, which first moves a
 * refused file out of the way and then replaces or deletes the file. That shared set links a
 * failed read to the next write of the same name.
 */
#include "recipe_files.h"

#include "foundation/snapshot_file.h"
#include "tallowin_kit/json_reading.h"
#include "teams/personas/recipe_json.h"
#include "teams/teams_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These strings are the on-disk format: a file written under other keys would fail the checks in
// readFile and be treated as refused.
const QString schemaKey = QStringLiteral("schemaVersion");
const QString recipesKey = QStringLiteral("recipes");
const QString bindingsKey = QStringLiteral("bindings");
const QString avatarsKey = QStringLiteral("avatars");
const QString teamsKey = QStringLiteral("teams");
const QString roomsKey = QStringLiteral("rooms");
const QString currentKey = QStringLiteral("current");

QString payloadKeyOf(const QString &name)
{
    if (name == RecipeFiles::customFile)
        return recipesKey;
    if (name == RecipeFiles::avatarBindingsFile)
        return avatarsKey;
    if (name == RecipeFiles::teamsFile || name == RecipeFiles::deploymentsFile)
        return teamsKey;
    if (name == RecipeFiles::roomTeamsFile)
        return roomsKey;
    // The persona, seat and retired-agent bindings share this key, and so would any name not
    // listed above. readBindings and writeBindings both ask here, so the two sides agree.
    return bindingsKey;
}

// None means the payload is not an array or one entry did not decode; an empty array gives an
// empty list. Callers need the difference, because only none marks the file as refused.
template<typename T, typename Decode>
std::optional<QList<T>> decodeArray(const QJsonValue &payload, Decode decode)
{
    if (!payload.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue &item : payload.toArray()) {
        std::optional<T> entry = decode(item);
        if (!entry)
            return std::nullopt;
        list.append(std::move(*entry));
    }
    return list;
}

} // namespace

RecipeFiles::RecipeFiles(QString folder, const TallowinKit::Clock &clock)
    : m_folder(std::move(folder))
    , m_clock(clock)
{ }

QString RecipeFiles::recipesFolder() const
{
    QDir().mkpath(m_folder);
    return m_folder;
}

std::optional<QJsonObject> RecipeFiles::readFile(const QString &name, const QString &payloadKey)
{
    // Reading creates nothing: a purged folder stays gone until something is written.
    const QString path = m_folder + QLatin1Char('/') + name;
    // A missing file is not a refusal: there is nothing to preserve, so the name stays out of
    // m_refused.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(path);
    QJsonParseError error;
    const QJsonDocument document
        = bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(schemaKey);
    // JSON numbers are compared as doubles, so 1 and 1.0 both pass, while 2 or the text "1" does
    // not. A null payload gets past this check and is turned down by the typed readers.
    if (!bytes || error.error != QJsonParseError::NoError || !document.isObject()
        || !version.isDouble() || version.toDouble() != 1.0
        || object.value(payloadKey).isUndefined()) {
        refused(name);
        return std::nullopt;
    }
    return object;
}

void RecipeFiles::refused(const QString &name)
{
    m_refused.insert(name);
}

QList<AgentRecipe> RecipeFiles::readRecipes(const QString &name)
{
    const std::optional<QJsonObject> file = readFile(name, recipesKey);
    if (!file)
        return {};
    std::optional<QList<AgentRecipe>> recipes
        = decodeArray<AgentRecipe>(file->value(recipesKey), decodeAgentRecipe);
    if (!recipes)
        refused(name);
    return recipes.value_or(QList<AgentRecipe>());
}

QList<SavedTeam> RecipeFiles::readSavedTeams(const QString &name)
{
    const std::optional<QJsonObject> file = readFile(name, teamsKey);
    if (!file)
        return {};
    std::optional<QList<SavedTeam>> teams
        = decodeArray<SavedTeam>(file->value(teamsKey), decodeSavedTeam);
    if (!teams)
        refused(name);
    return teams.value_or(QList<SavedTeam>());
}

RecipeFiles::Deployments RecipeFiles::readDeployments(const QString &name)
{
    const std::optional<QJsonObject> file = readFile(name, teamsKey);
    if (!file)
        return {};
    std::optional<QList<DeployedTeam>> teams
        = decodeArray<DeployedTeam>(file->value(teamsKey), decodeDeployedTeam);
    const QJsonValue current = file->value(currentKey);
    // The current id may be absent, null or text; any other type, such as a number, refuses the
    // whole file, teams included.
    const bool currentReads = current.isUndefined() || current.isNull() || current.isString();
    if (!teams || !currentReads) {
        refused(name);
        return {};
    }
    Deployments read {*teams, std::nullopt};
    if (current.isString())
        read.current = current.toString();
    return read;
}

QMap<QString, QString> RecipeFiles::readBindings(const QString &name)
{
    const std::optional<QJsonObject> file = readFile(name, payloadKeyOf(name));
    if (!file)
        return {};
    const QJsonValue payload = file->value(payloadKeyOf(name));
    QMap<QString, QString> bindings;
    // toObject gives an empty object for a payload of another type, so the loop does nothing and
    // the isObject check below does the refusing.
    const QJsonObject object = payload.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            refused(name);
            return {};
        }
        bindings.insert(it.key(), it.value().toString());
    }
    if (!payload.isObject()) {
        refused(name);
        return {};
    }
    return bindings;
}

QMap<QString, int> RecipeFiles::readAvatars(const QString &name)
{
    const std::optional<QJsonObject> file = readFile(name, avatarsKey);
    if (!file)
        return {};
    const QJsonValue payload = file->value(avatarsKey);
    QMap<QString, int> avatars;
    const QJsonObject object = payload.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that intOf does not accept empties the whole result, so a partly read map is
        // never returned.
        const std::optional<int> number = TallowinKit::StrictObject::intOf(it.value());
        if (!number) {
            refused(name);
            return {};
        }
        avatars.insert(it.key(), *number);
    }
    if (!payload.isObject()) {
        refused(name);
        return {};
    }
    return avatars;
}

void RecipeFiles::writeRecipes(const QString &name, const QList<AgentRecipe> &recipes)
{
    QJsonArray array;
    for (const AgentRecipe &recipe : recipes)
        array.append(encodeAgentRecipe(recipe));
    write(name, recipesKey, array, recipes.isEmpty());
}

void RecipeFiles::writeSavedTeams(const QString &name, const QList<SavedTeam> &teams)
{
    QJsonArray array;
    for (const SavedTeam &team : teams)
        array.append(encodeSavedTeam(team));
    write(name, teamsKey, array, teams.isEmpty());
}

void RecipeFiles::writeDeployments(const QString &name, const QList<DeployedTeam> &teams,
                                   const std::optional<QString> &current)
{
    QJsonArray array;
    for (const DeployedTeam &team : teams)
        array.append(encodeDeployedTeam(team));
    // With no teams the file is deleted, and a given current id is not stored.
    write(name, teamsKey, array, teams.isEmpty(), current);
}

void RecipeFiles::writeBindings(const QString &name, const QMap<QString, QString> &bindings)
{
    QJsonObject object;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        object.insert(it.key(), it.value());
    write(name, payloadKeyOf(name), object, bindings.isEmpty());
}

void RecipeFiles::writeAvatars(const QString &name, const QMap<QString, int> &avatars)
{
    QJsonObject object;
    for (auto it = avatars.cbegin(); it != avatars.cend(); ++it)
        object.insert(it.key(), it.value());
    write(name, avatarsKey, object, avatars.isEmpty());
}

void RecipeFiles::setAsideIfRefused(const QString &name)
{
    // remove succeeds just once per refusal, so the first write after the failed read renames the
    // file and later writes go straight through.
    if (m_refused.remove(name))
        setAside(recipesFolder() + QLatin1Char('/') + name, m_clock.now());
}

void RecipeFiles::setAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // The stamp counts whole seconds, and QFile::rename does not replace an existing file, so a
    // free name is searched for: the stamp alone, then with -2, then with -3.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside
            = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, aside))
        qCWarning(lcTeams).noquote()
            << "[recipes]" << QFileInfo(path).fileName() << "could not be read; kept aside as"
            << QFileInfo(aside).fileName();
}

void RecipeFiles::write(const QString &name, const QString &payloadKey, const QJsonValue &payload,
                        bool empty, const std::optional<QString> &current)
{
    // This must come before both branches: deleting or replacing first would destroy the file that
    // could not be read.
    setAsideIfRefused(name);
    if (empty) {
        // The path is built from m_folder directly, so removing a file does not create the folder.
        QFile::remove(m_folder + QLatin1Char('/') + name);
        return;
    }
    const QString path = recipesFolder() + QLatin1Char('/') + name;
    QJsonObject record {{schemaKey, 1}, {payloadKey, payload}};
    if (current)
        record.insert(currentKey, *current);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty())
        return;
    SnapshotFile::writeBytes(path, bytes, SnapshotFile::Privacy::OwnerOnly);
}
