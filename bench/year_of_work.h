#pragma once

// A year of work put in a workspace of the stand-in by its own areas, as requests would leave
// it: messages of about 250 bytes mentioning one of ten agents (every other one a reply to the one
// before), cards (each logs its making too), memory objects, and discussions and direct-message
// channels when asked for, saved every so many as requests would save them (in larger
// transactions). Shared by the benches that open such a state file.

#include "cloud_state.h"
#include "discussions.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "task_board.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace YearOfWork {

constexpr int agents = 10;

inline QString agentId(qint64 n)
{
    return QStringLiteral("coder%1").arg(n % agents + 1);
}

// About 250 bytes of a message.
inline QString messageText(qint64 n)
{
    const QString text = QStringLiteral("@%1 message %2 of the year: ").arg(agentId(n)).arg(n);
    return text + QString(250 - text.size(), u'x');
}

struct Sizes
{
    qint64 events = 1'000'000; // the cards' own included
    qint64 cards = 100'000;
    qint64 objects = 100'000;
    qint64 discussions = 0;
    qint64 channels = 0; // each with an agent of its own
};

// Adds that much to the workspace `ws` of `state` (kept in its file); false when a save failed.
inline bool add(LocalCloud::CloudState &state, const QString &ws, const Sizes &sizes)
{
    const auto saved = [&](qint64 n) { return n % 20'000 != 19'999 || !state.saveChanges(); };
    auto &log = state.area<LocalCloud::EventLog>();
    QString parent;
    for (qint64 n = 0; n < std::max<qint64>(0, sizes.events - sizes.cards); ++n) {
        LocalCloud::EventLog::NewEvent event;
        event.topic = QStringLiteral("agent.message");
        event.type = n % 2 ? QStringLiteral("agent.reply") : QStringLiteral("human.message");
        event.payload
            = QJsonObject {{"text", messageText(n)}, {"mentions", QJsonArray {agentId(n)}}};
        if (n % 2)
            event.parentId = parent;
        event.source = n % 2 ? agentId(n) : QStringLiteral("manual");
        event.actorId = n % 2 ? agentId(n) : LocalCloud::LocalCloudServer::developmentUser.id;
        parent = log.append(state, ws, std::move(event)).value("id").toString();
        if (!saved(n))
            return false;
    }
    auto &board = state.area<LocalCloud::TaskBoard>();
    for (qint64 n = 0; n < sizes.cards; ++n) {
        board.create(state, ws, QStringLiteral("Card %1").arg(n),
                     QStringLiteral("What card %1 asks").arg(n), QStringLiteral("manual"));
        if (!saved(n))
            return false;
    }
    auto &memory = state.area<LocalCloud::MemoryObjects>();
    for (qint64 n = 0; n < sizes.objects; ++n) {
        memory.create(state, ws, QStringLiteral("note"), QStringLiteral("Note %1").arg(n),
                      QJsonObject {{"text", messageText(n)}});
        if (!saved(n))
            return false;
    }
    auto &discussions = state.area<LocalCloud::Discussions>();
    const QString at = state.timestamp();
    for (qint64 n = 0; n < sizes.discussions; ++n) {
        discussions.add(ws,
                        {{"id", state.newId(QStringLiteral("disc_"))},
                         {"workspace_id", ws},
                         {"name", QStringLiteral("Discussion %1").arg(n)},
                         {"created_at", at},
                         {"updated_at", at}});
        if (!saved(n))
            return false;
    }
    for (qint64 n = 0; n < sizes.channels; ++n) {
        const QString partner = QStringLiteral("partner%1").arg(n);
        LocalCloud::Channel channel;
        channel.partnerAgentId = partner;
        channel.row = {{"id", state.newId(QStringLiteral("dm_"))},
                       {"workspace_id", ws},
                       {"name", partner},
                       {"participant_ids",
                        QJsonArray {"user:" + LocalCloud::LocalCloudServer::developmentUser.id,
                                    "agent:" + partner}},
                       {"created_at", at},
                       {"updated_at", at}};
        discussions.addChannel(ws, channel);
        if (!saved(n))
            return false;
    }
    return !state.saveChanges();
}

} // namespace YearOfWork
