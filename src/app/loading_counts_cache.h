#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The last number of rooms and participants each workspace showed, so that loading skeletons
// have about as many rows as the list will have. Kept in the user defaults only.
class LoadingCountsCache
{
public:
    enum class Kind { Rooms, Participants };

    static inline const QString countsKey = QStringLiteral("tallowin.loading.counts.v1");
    static inline const QString lastWorkspaceKey
        = QStringLiteral("tallowin.loading.lastWorkspace.v1");
    static constexpr int cap = 24;

    explicit LoadingCountsCache(UserDefaults &defaults)
        : m_defaults(defaults)
    { }

    // Stores min(count, 24); an empty workspace or a negative count changes no count, but both
    // keys are written all the same (the last workspace included).
    void record(Kind kind, int count, const QString &workspaceId);
    // None without a stored count; no workspace reads the last recorded one.
    std::optional<int> count(Kind kind, const std::optional<QString> &workspaceId) const;
    // "<workspace>|true|<count>": the identity of a task that records a count.
    static QString taskID(const std::optional<QString> &workspaceId, bool loaded, int count);

private:
    UserDefaults &m_defaults;
};
