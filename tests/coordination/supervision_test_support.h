/*
 * Lets a test feed workspace events to a dispatch monitor and check both the actions it returns
 * and the ladder lines it writes. A test fills the roster, builds an event and passes it to
 * observe, which hands the monitor fresh names and lookups. The lookups point back into the
 * roster, so it must outlive them, while the ladder callback shares ownership of its list. Times
 * are fixed UTC values, so results depend on neither the clock nor the time zone.
 */
#pragma once

// Builders and doubles the supervision tests share: workspace events, a small roster behind the
// monitor's lookups, and a recorder of ladder lines.

#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures: texts as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Supervision {
// GoogleTest finds PrintTo through the argument's namespace, so this overload has to sit in
// Supervision beside the type; elsewhere a failure could print raw bytes.
inline void PrintTo(const CoordinatorAction &action, std::ostream *out)
{
    *out << action.description().toStdString();
}
} // namespace Supervision

namespace SupervisionTestSupport {

// One fixed day, so tests differ only in the time of day and intervals can be read off directly:
// at(12, 1) is a minute after at(12, 0).
inline QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 5, 5), QTime(hour, minute, second), Qt::UTC);
}

// The final Z is literal text, not a conversion, so the time passed in must already be UTC. at(12,
// 0) gives 2026-05-05T12:00:00.000Z.
inline QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The topic is agent.message whatever the type, so a test that depends on another topic must
// change it on the result.
inline TallowinKit::CoordinationEvent event(const QString &id, const QString &type,
                                            const QString &source,
                                            const std::optional<QString> &subject, qint64 seq,
                                            const QJsonObject &payload = {},
                                            const QDateTime &createdAt = at(12, 0))
{
    TallowinKit::CoordinationEvent e;
    e.id = id;
    e.topic = QStringLiteral("agent.message");
    e.type = type;
    e.source = source;
    e.subject_object_id = subject;
    e.payload = TallowinKit::JSONValue::fromJson(payload);
    e.seq = seq;
    e.created_at = stamp(createdAt);
    return e;
}

inline QJsonObject message(const QString &text, const QStringList &mentions = {})
{
    QJsonObject payload {{QStringLiteral("text"), text}};
    // Without mentions the key is absent rather than an empty array.
    if (!mentions.isEmpty())
        payload.insert(QStringLiteral("mentions"), QJsonValue::fromVariant(mentions));
    return payload;
}

// Agents by canonical id with a name, a status and what this host can do with them.
struct Roster
{
    // Tests fill this by position, so field order matters: {"Dee", "online"} is online, not
    // launchable, not paused and not remote. A missing status differs from "offline".
    struct Agent
    {
        QString name;
        std::optional<QString> status;
        bool launchable = false;
        bool paused = false;
        bool remote = false;
    };
    QHash<QString, Agent> agents;

    QHash<QString, QString> displayNames() const
    {
        QHash<QString, QString> names;
        for (auto it = agents.cbegin(); it != agents.cend(); ++it)
            names.insert(it.key(), it->name);
        return names;
    }

    // The closures hold this, not a copy. Changes to agents show up in lookups already handed out,
    // and the Roster must stay in place while they are used.
    CoordinatorDispatchMonitor::AgentLookups lookups() const
    {
        CoordinatorDispatchMonitor::AgentLookups l;
        l.effectiveStatus = [this](const QString &id) {
            return agents.contains(id) ? agents.value(id).status : std::nullopt;
        };
        l.displayName = [this](const QString &id) {
            return agents.contains(id) ? agents.value(id).name : QStringLiteral("Unknown agent");
        };
        // For an unknown id, value returns a default Agent, so the three flags read false without
        // adding an entry.
        l.canLaunch = [this](const QString &id) { return agents.value(id).launchable; };
        l.isPaused = [this](const QString &id) { return agents.value(id).paused; };
        l.isRemote = [this](const QString &id) { return agents.value(id).remote; };
        return l;
    }
};

// An absent scope or agent is not equal to an empty one, though "-" is printed only for the absent
// case.
struct LadderLine
{
    std::optional<QString> scope;
    std::optional<QString> agent;
    QString text;
    bool operator==(const LadderLine &) const = default;
    friend void PrintTo(const LadderLine &line, std::ostream *out)
    {
        *out << "scope=" << line.scope.value_or(QStringLiteral("-")).toStdString()
             << " agent=" << line.agent.value_or(QStringLiteral("-")).toStdString() << " "
             << line.text.toStdString();
    }
};

// Keeps every ladder line the monitor writes.
struct LadderRecorder
{
    // Shared, so copies of the recorder and callbacks given out earlier append to the same list.
    std::shared_ptr<QList<LadderLine>> lines = std::make_shared<QList<LadderLine>>();

    CoordinatorDispatchMonitor::LadderLog log() const
    {
        // Captures the pointer rather than the recorder, which keeps the list alive for as long as
        // the callback exists.
        return [lines = lines](const std::optional<QString> &scope,
                               const std::optional<QString> &agent, const QString &text) {
            lines->append({scope, agent, text});
        };
    }
    QStringList texts() const
    {
        QStringList out;
        for (const LadderLine &line : *lines)
            out << line.text;
        return out;
    }
};

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A local coordinator "cora" of "Launch planning", a roster the test fills, a recorded ladder
// and the monitor under test.
class MonitorTest : public testing::Test
{
protected:
    // now is separate from the event's own created_at, so a test can let an event arrive late.
    // Names and lookups are taken anew on each call, so roster edits between events count.
    QList<Supervision::CoordinatorAction> observe(const TallowinKit::CoordinationEvent &e,
                                                  const QDateTime &now = at(12, 0))
    {
        return monitor.observe(e, coordinator, now, roster.displayNames(), roster.lookups());
    }

    // Replaces the monitor by one that starts from the given state.
    void restore(CoordinatorDispatchMonitor::State state)
    {
        // The new monitor gets a callback to the same ladder, so lines from before and after the
        // restore stay in one list.
        monitor = CoordinatorDispatchMonitor(CoordinatorDispatchMonitor::Constants {}, ladder.log(),
                                             std::move(state));
    }

    Roster roster;
    CoordinatorContext coordinator {"cora", "Launch planning", true, true, false};
    LadderRecorder ladder;
    // Must stay below ladder: members are initialised in declaration order, and this initialiser
    // calls ladder.log().
    CoordinatorDispatchMonitor monitor {CoordinatorDispatchMonitor::Constants {}, ladder.log(),
                                        CoordinatorDispatchMonitor::State {}};
};

} // namespace SupervisionTestSupport
