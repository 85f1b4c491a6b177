// cold-start-workspace: writes the stand-in's state file of a full workspace for bench/cold-start,
// the development user's workspace with a roster of agents, a number of rooms and a Lobby of many
// messages, so that a start of the program has that much to show.
// Usage: cold-start-workspace --state-file <path> [--rooms N] [--agents N] [--messages N]
#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "state_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QTextStream>

namespace {

// A clock that moves a second at each reading from a fixed start: the messages are spread over
// days, as a long-lived Lobby's are, and the newest are the latest.
class SteppingClock final : public TallowinKit::Clock
{
public:
    // Each reading first moves the clock on by 97 seconds and then returns it, so a later reading
    // is always later and no two are equal. From 30 days back, 2,592,000 / 97 gives about 26,700
    // readings before the clock passes the moment the program started. The method is const, hence
    // the mutable m_at.
    QDateTime now() const override
    {
        m_at = m_at.addSecs(97);
        return m_at;
    }
    // Reads the same m_at without moving it: two calls with no now() between them give the same
    // value, so a wait on this clock alone would not end.
    TallowinKit::Milliseconds monotonicNow() const override
    {
        return TallowinKit::Milliseconds(m_at.toMSecsSinceEpoch());
    }

private:
    mutable QDateTime m_at = QDateTime::currentDateTimeUtc().addDays(-30);
};

// Builds a roster row from a zero-based index, so the same index always names the same agent. The
// shown number is one higher and padded to two digits: index 0 gives agent_id agent01 and id
// agt_agent01, index 99 gives agent100. Kinds repeat after 3 rows and colours after 5, so a pair
// of both comes back after 15.
QJsonObject agentRow(int index, const QString &createdAt)
{
    static const QStringList kinds {"claude", "codex", "cursor"};
    static const QStringList colours {"#A855F7", "#F59E0B", "#3B82F6", "#10B981", "#EF4444"};
    const QString id = QStringLiteral("agent%1").arg(index + 1, 2, 10, QLatin1Char('0'));
    return {{"id", "agt_" + id},
            {"agent_id", id},
            {"display_name", QStringLiteral("Agent %1").arg(index + 1)},
            {"kind", kinds.at(index % kinds.size())},
            {"avatar_color", colours.at(index % colours.size())},
            {"created_at", createdAt}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a stand-in state file of a full workspace for bench/cold-start."));
    parser.addHelpOption();
    const QCommandLineOption stateOption(QStringLiteral("state-file"),
                                         QStringLiteral("The state file to write (made afresh)."),
                                         QStringLiteral("path"));
    const QCommandLineOption roomsOption(QStringLiteral("rooms"), QStringLiteral("Rooms."),
                                         QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption agentsOption(QStringLiteral("agents"),
                                          QStringLiteral("Agents on the roster."),
                                          QStringLiteral("count"), QStringLiteral("10"));
    const QCommandLineOption messagesOption(QStringLiteral("messages"),
                                            QStringLiteral("Messages in the Lobby."),
                                            QStringLiteral("count"), QStringLiteral("10000"));
    parser.addOptions({stateOption, roomsOption, agentsOption, messagesOption});
    parser.process(app);
    QTextStream err(stderr);
    // toInt() gives 0 for text that is no number, so such a count means none of that kind; a
    // negative count is refused below with the help text and exit code 2.
    const int rooms = parser.value(roomsOption).toInt();
    const int agents = parser.value(agentsOption).toInt();
    const int messages = parser.value(messagesOption).toInt();
    if (!parser.isSet(stateOption) || rooms < 0 || agents < 0 || messages < 0) {
        err << parser.helpText();
        return 2;
    }

    SteppingClock clock;
    // The server is given the clock's address, so the clock is declared first and outlives it.
    LocalCloud::LocalCloudServer server(&clock);
    LocalCloud::CloudState &state = server.state();
    LocalCloud::StateFile::Opened opened
        = LocalCloud::StateFile::open(parser.value(stateOption), true);
    if (!opened.file) {
        err << "cold-start-workspace: " << opened.refusal << "\n";
        return 1;
    }
    // The state gets its file before the workspace is created; opened.file is moved from here on,
    // and saveChanges() at the end tells whether the writing worked.
    state.keepIn(std::move(opened.file));

    const QString workspace
        = state
              .createWorkspace(QStringLiteral("Local workspace"), QStringLiteral("local"),
                               LocalCloud::LocalCloudServer::developmentUser.id)
              .id;
    // A reference into the state, so the rows appended below land in the workspace itself: the
    // server's own rows first, then the agents asked for.
    QList<QJsonObject> &roster = state.area<LocalCloud::Roster>().workspaces[workspace].agents;
    roster << LocalCloud::Roster::serverRows(state.timestamp());
    for (int i = 0; i < agents; ++i)
        roster << agentRow(i, state.timestamp());

    auto &board = state.area<LocalCloud::BoardObjects>();
    for (int i = 0; i < rooms; ++i)
        board.createWorkPackage(state, workspace,
                                {.objective = QStringLiteral("Room %1: ship the importer's next "
                                                             "step")
                                                  .arg(i + 1)});

    // The person and the agents in turn, as a long conversation has them.
    auto &log = state.area<LocalCloud::EventLog>();
    for (int i = 1; i <= messages; ++i) {
        // Multiples of 3 are the person's. Without agents all messages are, which also keeps i %
        // agents on the next line from dividing by zero. With 10 agents, messages 1 and 2 come
        // from agent02 and agent03, 3 from the person, 4 from agent05 and 10 from agent01.
        const bool person = i % 3 == 0 || agents == 0;
        // The row is built for its agent_id alone, so the sender is spelled exactly as on the
        // roster; the empty creation time goes away with the rest of the row.
        const QString agent = person ? QString() : agentRow(i % agents, {})["agent_id"].toString();
        LocalCloud::EventLog::NewEvent event;
        // Both kinds of message share this topic; type, source and actor tell the person's from an
        // agent's.
        event.topic = QStringLiteral("agent.message");
        event.type = person ? QStringLiteral("human.message") : QStringLiteral("agent.message");
        event.payload = QJsonObject {
            {"text",
             person ? QStringLiteral("Note %1: the importer reads the dates in UTC now, and the "
                                     "tests pass.")
                          .arg(i)
                    : QStringLiteral("Noted (%1). I will keep the **dates** as they are and look "
                                     "at the `parser` next.")
                          .arg(i)}};
        event.source = person ? QStringLiteral("manual") : agent;
        event.actorId = person ? LocalCloud::LocalCloudServer::developmentUser.id : agent;
        log.append(state, workspace, std::move(event));
    }

    if (const std::optional<QString> error = state.saveChanges()) {
        err << "cold-start-workspace: cannot write the state file: " << *error << "\n";
        return 1;
    }
    return 0;
}
