// The first conversation event about an artifact.
#include "discussion/composer/artifact_milestone.h"

#include "tallowin_kit/json_value.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_milestone_test {

namespace {

// Builds an event that has a type and, where bytes are given, a decoded JSON payload, so a table
// row states just what the milestone looks at.
TallowinKit::CoordinationEvent event(const QString &type, const QByteArray &payload = {})
{
    TallowinKit::CoordinationEvent made;
    made.type = type;
    // Empty bytes are not decoded: the payload keeps its default value, which is how the bare
    // "chat.message" row stands for an event that carries none.
    if (!payload.isEmpty())
        made.payload = TallowinKit::JSONValue::decode(payload);
    return made;
}

TEST(ArtifactMilestone, CountsAnArtifactTypeOrAnAttachedObjectOnly)
{
    // The first two rows pass on their type alone, in upper case and with "artifact" inside a
    // longer word. The others rest on the payload, which needs an array under "attachments" with
    // an object whose "object_id" is a string. The fourth row fails on all three entries: a number
    // as id, a bare string, and an object without an id.
    const struct
    {
        TallowinKit::CoordinationEvent event;
        bool counts;
    } cases[] = {
        {event("ARTIFACT.created"), true},
        {event("object.subartifacts"), true},
        {event("chat.message", R"({"attachments":[{"object_id":"obj_1"}]})"), true},
        {event("chat.message", R"({"attachments":[{"object_id":7},"obj_2",{"name":"x"}]})"), false},
        {event("chat.message", R"({"attachments":{"object_id":"obj_1"}})"), false},
        {event("chat.message", R"({"attachments":[]})"), false},
        {event("chat.message"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArtifactMilestone::isArtifactEvent(c.event), c.counts)
            << c.event.type.toStdString();
}

TEST(ArtifactMilestone, SetsOnceAndTheAccountChangeClearsIt)
{
    ArtifactMilestone milestone;
    QSignalSpy changed(&milestone, &ArtifactMilestone::hasOccurredChanged);
    milestone.observe({});
    milestone.observe({event("chat.message")});
    EXPECT_FALSE(milestone.hasOccurred());
    EXPECT_EQ(changed.count(), 0);
    // Two events of this batch match, yet the signal count must go from 0 to 1, not to 2.
    milestone.observe({event("chat.message"), event("artifact.shared"), event("artifact.x")});
    EXPECT_TRUE(milestone.hasOccurred());
    EXPECT_EQ(changed.count(), 1);
    milestone.observe({event("artifact.shared")});
    EXPECT_EQ(changed.count(), 1);
    milestone.reset();
    EXPECT_FALSE(milestone.hasOccurred());
    // A second reset with nothing set must leave the flag false as well.
    milestone.reset();
    EXPECT_FALSE(milestone.hasOccurred());
    // After a reset the milestone can be reached again.
    milestone.observe({event("artifact.shared")});
    EXPECT_TRUE(milestone.hasOccurred());
}

} // namespace

} // namespace artifact_milestone_test
