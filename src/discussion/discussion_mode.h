#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// The scope of one conversation: the events about one workspace object, the events of one
// discussion or direct message, or the workspace-wide lobby.
class DiscussionMode
{
public:
    enum class Kind { Object, Discussion, Workspace };

    static DiscussionMode object(QString id) { return {Kind::Object, std::move(id)}; }
    static DiscussionMode discussion(QString id) { return {Kind::Discussion, std::move(id)}; }
    static DiscussionMode workspace() { return {Kind::Workspace, {}}; }

    Kind kind() const { return m_kind; }
    // The object's or discussion's id, as held; none in the lobby.
    std::optional<QString> scopeId() const
    {
        return m_kind == Kind::Workspace ? std::nullopt : std::optional<QString>(m_id);
    }

    bool operator==(const DiscussionMode &) const = default;

private:
    DiscussionMode(Kind kind, QString id)
        : m_kind(kind)
        , m_id(std::move(id))
    { }

    Kind m_kind;
    QString m_id;
};

inline size_t qHash(const DiscussionMode &mode, size_t seed = 0)
{
    return qHashMulti(seed, int(mode.kind()), mode.scopeId().value_or(QString()));
}

// The key of a scope in the transcript cache: workspace id, "|", then "obj:" + id, "disc:" + id
// or "general".
QString transcriptScopeKey(const QString &workspaceId, const DiscussionMode &mode);

// Where an event page starts: the newest page, the page after a cursor (a poll) or the page
// before the oldest loaded sequence number.
struct EventPagePosition
{
    enum class Kind { Latest, After, Before };
    Kind kind = Kind::Latest;
    qint64 seq = 0;
    int limit = 50; // events at most

    static EventPagePosition latest() { return {}; }
    static EventPagePosition after(qint64 cursor) { return {Kind::After, cursor}; }
    static EventPagePosition before(qint64 oldestSeq, int limit = 50)
    {
        return {Kind::Before, oldestSeq, limit};
    }
    bool operator==(const EventPagePosition &) const = default;
};

// The query of one event page of a scope, "?" included: the scope item (a trimmed, non-blank
// subject id, or "unscoped" and the chat topic in the lobby), the position and the limit, every
// value percent-encoded.
QString eventPageQuery(const DiscussionMode &mode, const EventPagePosition &position,
                       int limit = 50);
