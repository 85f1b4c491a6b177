#pragma once

#include "tallowin_kit/clock.h"
#include "teams/personas/team_records.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// The eight files of the recipes folder, each {"schemaVersion": 1, payload key: payload}.
// A file is read whole or not at all: missing, not JSON, another schema version or one entry
// that does not decode reads as an empty payload. Writes are compact with sorted keys, atomic,
// owner-only; an empty payload deletes the file. A file that failed to read is set aside as
// "<name>.unreadable-<UTC stamp>" before its name is first written, so the user's data is never
// lost to a repair. Write failures are ignored.
class RecipeFiles
{
public:
    static inline const QString customFile = QStringLiteral("custom.json");
    static inline const QString personaBindingsFile = QStringLiteral("persona-bindings.json");
    static inline const QString avatarBindingsFile = QStringLiteral("avatar-bindings.json");
    static inline const QString teamsFile = QStringLiteral("teams.json");
    static inline const QString seatsFile = QStringLiteral("seats.json");
    static inline const QString retiredAgentsFile = QStringLiteral("retired-agents.json");
    static inline const QString deploymentsFile = QStringLiteral("deployments.json");
    static inline const QString roomTeamsFile = QStringLiteral("room-teams.json");

    struct Deployments
    {
        QList<DeployedTeam> teams;
        std::optional<QString> current;
    };

    RecipeFiles(QString folder, const TallowinKit::Clock &clock);

    // The folder, created (with its parents) on every call; a failure is ignored. Writes go
    // through it; reads do not create it.
    QString recipesFolder() const;

    QList<AgentRecipe> readRecipes(const QString &name);
    QList<SavedTeam> readSavedTeams(const QString &name);
    Deployments readDeployments(const QString &name);
    QMap<QString, QString> readBindings(const QString &name);
    QMap<QString, int> readAvatars(const QString &name);

    void writeRecipes(const QString &name, const QList<AgentRecipe> &recipes);
    void writeSavedTeams(const QString &name, const QList<SavedTeam> &teams);
    void writeDeployments(const QString &name, const QList<DeployedTeam> &teams,
                          const std::optional<QString> &current);
    void writeBindings(const QString &name, const QMap<QString, QString> &bindings);
    void writeAvatars(const QString &name, const QMap<QString, int> &avatars);

    // Renames a file that failed to read to "<name>.unreadable-<UTC stamp>" beside it (a
    // counter follows when that name is taken), with one warning; it is never deleted.
    static void setAside(const QString &path, const QDateTime &now);

private:
    std::optional<QJsonObject> readFile(const QString &name, const QString &payloadKey);
    void refused(const QString &name);
    void write(const QString &name, const QString &payloadKey, const QJsonValue &payload,
               bool empty, const std::optional<QString> &current = std::nullopt);
    void setAsideIfRefused(const QString &name);

    const QString m_folder;
    const TallowinKit::Clock &m_clock;
    QSet<QString> m_refused; // read and refused, not yet set aside
};
