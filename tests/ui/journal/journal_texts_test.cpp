// What the Journal says of an output and what the output's own page and the object lists say of
// it come from the one reading of its record: who made it and where it lives. Each row is a
// record as the workspace keeps it, with the messages that carried it, beside the texts that
// tell of it.
#include "memory/artifacts/object_artifact.h"
#include "memory/memory_records.h"
#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_summary.h"
#include "ui/kit/fact_reading.h"
#include "ui/kit/object_naming.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace journal_texts_test {

namespace {

struct RecordCase
{
    const char *name;
    const char *type;
    // The object's metadata "source" (empty: none stored).
    const char *source;
    // The message that carried it (empty: none): its source and type.
    const char *carrierSource;
    const char *carrierType;
    // Who made it, where the Journal says so; empty: no maker part.
    const char *maker;
    // Where it lives: the Journal's phrase and the page's sentence, empty for a file.
    const char *journalPlace;
    const char *pagePlace;
};

void PrintTo(const RecordCase &row, std::ostream *out)
{
    *out << row.name;
}

MemoryObjectDTO record(const RecordCase &row)
{
    QJsonObject json {{"id", "obj"},
                      {"workspace_id", "ws"},
                      {"type", row.type},
                      {"title", "hero-notes.md"},
                      {"created_at", "2026-12-30T10:00:00.000Z"},
                      {"updated_at", "2026-12-30T10:00:00.000Z"}};
    if (*row.source)
        json.insert("metadata", QJsonObject {{"source", row.source}});
    return MemoryObjectDTO::fromJson(json).value_or(MemoryObjectDTO {});
}

QList<TallowinKit::CoordinationEvent> carriers(const RecordCase &row)
{
    if (!*row.carrierSource)
        return {};
    TallowinKit::CoordinationEvent event;
    event.id = "e1";
    event.seq = 1;
    event.type = row.carrierType;
    event.source = row.carrierSource;
    event.subject_object_id = QStringLiteral("room-1");
    event.created_at = "2026-12-30T10:00:01.000Z";
    event.payload = TallowinKit::JSONValue::decode(
        R"({"attachments":[{"object_id":"obj"}],"mentions":["milo"]})");
    return {event};
}

class OutputTexts : public testing::TestWithParam<RecordCase>
{
};

TEST_P(OutputTexts, TheJournalSaysWhatItsRecordAndItsPageSay)
{
    const RecordCase &row = GetParam();
    const MemoryObjectDTO object = record(row);
    const QList<TallowinKit::CoordinationEvent> events = carriers(row);
    const std::optional<JournalDeliverable> item = JournalBuilder::deliverable(
        object, JournalBuilder::attachmentRoomIndex(events),
        JournalBuilder::attachmentCastIndex(events), JournalBuilder::personsAttachments(events));
    ASSERT_TRUE(item);
    // Who made it: the person, as the object lists name them, and no agent the message named.
    if (QString(row.maker) == "you") {
        EXPECT_TRUE(item->byThePerson);
        EXPECT_TRUE(item->cast.isEmpty()) << item->cast.join(", ").toStdString();
        EXPECT_EQ(JournalDigest::fromThePersonText,
                  QStringLiteral("from ") + ObjectNaming::source(object, ObjectNames {}));
    } else if (*row.maker) {
        EXPECT_FALSE(item->byThePerson);
        EXPECT_TRUE(item->cast.contains(row.maker)) << item->cast.join(", ").toStdString();
    }
    // Where it lives: the Journal's phrase is the page's sentence in short.
    EXPECT_EQ(JournalDigest::livesInPhrase(*item).value_or(QString()).toStdString(),
              row.journalPlace);
    if (*row.pagePlace)
        EXPECT_EQ(
            ObjectArtifact::livesInText(object.type, object.kind, object.source()).toStdString(),
            row.pagePlace);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OutputTexts,
    testing::Values(RecordCase {"AFileThePersonAttachedInARoom", "artifact", "", "manual",
                                "human.message", "you", "", ""},
                    RecordCase {"AFileAnAgentAttached", "artifact", "", "verity", "agent.message",
                                "verity", "", ""},
                    RecordCase {"ANoteSavedByHand", "note", "manual", "", "", "", "lives in Memory",
                                "You saved this note by hand. It lives in Memory."},
                    RecordCase {"ANoteAnAgentsToolWrote", "note", "claude-mcp", "", "", "",
                                "lives in the chat",
                                "This note lives in the chat that produced it."},
                    RecordCase {"APlanFromAnotherTool", "plan", "zapier", "", "", "",
                                "lives in Memory",
                                "This plan came from zapier. It lives in Memory."}),
    [](const testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace journal_texts_test
