/*
 * Fills a local cloud server with one workspace of linked memory objects and hands back their ids.
 * seed() works by two routes: most objects are written straight into the server's state, while the
 * facts and the Markdown file are sent through the API client. The ids collected on the way then
 * tie the file's history and the relationships together, so every object has to exist before those
 * last steps.
 */
#pragma once

#include "api/api_client.h"
#include "board_objects.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace TestSupport {

// A workspace's memory as agents leave it, for the memory screens' tests: three facts; a
// decision that is trusted, one flagged, a plan, a bug that may be outdated, research, an
// assumption and a note from several tools; a task card and an onboarding connection probe; and
// the Markdown file "release-notes.md" (uploaded with its bytes, with two tools' history) linked
// to a room, superseded by the flagged decision and referencing the plan. Header-only: its users
// link the stand-in and the API area.
struct MemoryWorkspace
{
    // The fields hold object ids; the quoted texts are the titles behind them, for tests that look
    // a row up by what it shows.
    QString trusted; // "Store sessions in the keyring"
    QString flagged; // "Percent-encode every query value"
    QString plan; // "Roll out the memory home"
    QString stale; // "Wake socket drops at 3 am" (a bug)
    QString research;
    QString assumption;
    QString note;
    QString task;
    QString probe;
    QString file; // "release-notes.md"
    QString room; // "Ship the beta"
    QString regionFact; // the object behind the fact "deploy.region"

    // `inline` allows the definition to stand in a header that several source files include. Tests
    // can compare a downloaded or displayed file with these same bytes.
    static inline const QByteArray fileText
        = "# Release notes\n\nThe memory home groups what the AI remembers by kind.\n"
          "Files open with their provenance and discussion.\n";

    // `api` has to talk to `cloud`, and `ws` has to be a workspace there: half of the data goes in
    // through each of them, and the relationships join objects from both halves. Nothing here
    // reports a failure, so a test that depends on a seeded object may want to check its id first.
    static MemoryWorkspace seed(LocalCloud::LocalCloudServer &cloud, const QString &ws,
                                APIClient &api)
    {
        // A reference, so that what is added below lands in the state the server answers from.
        LocalCloud::CloudState &state = cloud.state();
        auto &objects = state.area<LocalCloud::MemoryObjects>();
        // Writes an object without a request. The title doubles as the body text, `source` names
        // the tool it came from, and agent-7 is passed for each one, so the objects differ in
        // type, title, source and verification.
        const auto object = [&](const QString &type, const QString &title, const QString &source,
                                const std::optional<QString> &verification = std::nullopt) {
            QJsonObject metadata {{QStringLiteral("source"), source}};
            // Without a status the whole "verification" key is left out, so an object nobody
            // checked differs from one with an empty status.
            if (verification)
                metadata.insert(QStringLiteral("verification"),
                                QJsonObject {{QStringLiteral("status"), *verification},
                                             {QStringLiteral("at"), state.timestamp()}});
            return objects
                .create(state, ws, type, title, QJsonObject {{QStringLiteral("body"), title}},
                        metadata, QStringLiteral("agent-7"))
                .value(QStringLiteral("id"))
                .toString();
        };
        // Stores a fact with a PUT request, and returns the id of the object behind it, which the
        // server chooses and reports in its reply. The value is a QJsonValue, so a number stays a
        // number.
        const auto fact = [&](const QString &key, const QJsonValue &value,
                              const std::optional<QString> &description) {
            QJsonObject body {{QStringLiteral("value"), value}};
            if (description)
                body.insert(QStringLiteral("description"), *description);
            const std::optional<APIResult<QByteArray>> written = runTask(api.send(
                APIRequest::withJson(HTTPMethod::Put,
                                     TallowinKit::workspacePath(ws) + QStringLiteral("/facts/")
                                         + TallowinKit::pathSegment(key),
                                     body)));
            // The outer optional is tested before the result inside it, and the body is read only
            // when both hold. Otherwise, or when the reply lacks data.object_id, the id is an
            // empty string.
            return written && *written ? QJsonDocument::fromJson(written->value())
                                             .object()
                                             .value(QStringLiteral("data"))
                                             .toObject()
                                             .value(QStringLiteral("object_id"))
                                             .toString()
                                       : QString();
        };
        MemoryWorkspace memory;
        memory.regionFact = fact(QStringLiteral("deploy.region"), QStringLiteral("eu-west"),
                                 QStringLiteral("Where the API runs"));
        // These two facts only need to be there, so their ids are dropped. They cover a numeric
        // value and facts with no description, which the first one does not.
        fact(QStringLiteral("retries"), 3, std::nullopt);
        fact(QStringLiteral("review.owner"), QStringLiteral("Dana"), std::nullopt);
        // The status words differ from the field names: `trusted` is stored as "valid", and
        // `stale` further down as "potentially_stale".
        memory.trusted = object(QStringLiteral("architecture_decision"),
                                QStringLiteral("Store sessions in the keyring"),
                                QStringLiteral("claude"), QStringLiteral("valid"));
        memory.flagged = object(QStringLiteral("architecture_decision"),
                                QStringLiteral("Percent-encode every query value"),
                                QStringLiteral("codex"), QStringLiteral("flagged"));
        // No status is given, so this plan has no verification, like the research, assumption,
        // note, task and probe below.
        memory.plan = object(QStringLiteral("implementation_plan"),
                             QStringLiteral("Roll out the memory home"), QStringLiteral("codex"));
        memory.stale = object(QStringLiteral("bug"), QStringLiteral("Wake socket drops at 3 am"),
                              QStringLiteral("cursor"), QStringLiteral("potentially_stale"));
        memory.research
            = object(QStringLiteral("research_note"),
                     QStringLiteral("How other tools group memory"), QStringLiteral("claude"));
        // The sources "manual" and "user" here and on the note stand beside the names of AI tools
        // on the other objects, so a screen meets both kinds.
        memory.assumption
            = object(QStringLiteral("assumption"), QStringLiteral("People open files from chat"),
                     QStringLiteral("manual"));
        memory.note
            = object(QStringLiteral("note"), QStringLiteral("Ask design about the inspector"),
                     QStringLiteral("user"));
        memory.task = object(QStringLiteral("task"), QStringLiteral("Wire the object picker"),
                             QStringLiteral("codex"));
        memory.probe = object(QStringLiteral("tallowin.connection_check"),
                              QStringLiteral("Connection check"), QStringLiteral("claude"));
        // Goes through the client with its real bytes, so a test can open the file's content. It
        // must come before the history below, which is looked up by this id.
        memory.file = uploadArtifact(api, ws, QStringLiteral("release-notes.md"),
                                     QStringLiteral("text/markdown"), fileText);
        // The room is a work package in the board's area, not a memory object; the relationship
        // below reaches it by its id alone.
        memory.room = state.area<LocalCloud::BoardObjects>()
                          .addWorkPackage(state, ws, QStringLiteral("Ship the beta"))
                          .value(QStringLiteral("id"))
                          .toString();
        // The file's history: saved by Claude's tool, then edited in the application.
        LocalCloud::MemoryObjects::History &history = objects.history(memory.file);
        // Replaces the whole list. The two records differ in shape on purpose of coverage: the
        // first names a tool, a source and a confidence of 0.9, the second only how and by whom
        // the change was made, so a reader of the list has to cope with absent keys.
        history.provenance
            = QJsonArray {QJsonObject {{QStringLiteral("tool_name"), QStringLiteral("save_memory")},
                                       {QStringLiteral("source"), QStringLiteral("claude")},
                                       {QStringLiteral("confidence"), 0.9},
                                       {QStringLiteral("created_by"), QStringLiteral("agent-7")},
                                       {QStringLiteral("created_at"), state.timestamp()}},
                          QJsonObject {{QStringLiteral("via"), QStringLiteral("native")},
                                       {QStringLiteral("created_by"),
                                        LocalCloud::LocalCloudServer::developmentUser.id},
                                       {QStringLiteral("created_at"), state.timestamp()}}};
        // The tool is listed as claude_code here, while the first record above gives its source as
        // claude; a screen gets both spellings.
        history.contributingTools = QJsonArray {QStringLiteral("claude_code")};
        auto &relationships = state.area<LocalCloud::Relationships>();
        // The first id is the one the relation starts from: the file belongs to the room, and the
        // flagged decision supersedes the file. Swapping two ids would reverse the meaning. The
        // file has two outgoing relations (room, plan) and two incoming ones (decision, research),
        // so both directions can be tested on it.
        relationships.add(state, ws, memory.file, memory.room, QStringLiteral("belongs_to"));
        relationships.add(state, ws, memory.flagged, memory.file, QStringLiteral("supersedes"));
        relationships.add(state, ws, memory.file, memory.plan, QStringLiteral("references"));
        relationships.add(state, ws, memory.research, memory.file, QStringLiteral("research_for"));
        return memory;
    }
};

} // namespace TestSupport
