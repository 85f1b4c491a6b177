// The names a message row gives the objects it mentions, with the naming the composition installs:
// a fact the program keeps reads by what it is about in the body's link and in the "Linked" line,
// whether its naming was fetched or the event carried only the key it is stored under.
#include "feed_test_support.h"
#include "task_runner.h"

#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/kit_text.h"
#include "ui/memory/memory_names.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace message_row_names_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;
using Naming = ObjectNamingStore::Naming;

namespace {

const QString room = QStringLiteral("obj_9a9a9a9a-1111-4222-8333-444455556666");
const QString fact = QStringLiteral("obj_3454cdea-1111-4222-8333-444455556666");
const QString key = QStringLiteral("room-coordinator:") + room;

struct Case
{
    const char *name;
    bool factFetched; // else only the event's own title names it
    std::optional<QString> eventTitle;
};

class MessageRowNames : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(MessageRowNames, AFactReadsByWhatItIsAbout)
{
    FeedWorld world;
    MemoryNames {world.namings, world.roster}.installTitling();
    const bool factFetched = GetParam().factFetched;
    world.namings.setFetch([factFetched](QString id) -> QCoro::Task<std::optional<Naming>> {
        if (id == room)
            co_return Naming {QString("Ship the beta"), QString("Room"), false, "work_package"};
        if (id == fact && factFetched)
            co_return Naming {key, QString("Fact"), false, "fact"};
        co_return std::nullopt;
    });
    ASSERT_TRUE(TestSupport::runTask(world.namings.resolve(room)));
    TestSupport::runTask(world.namings.resolve(fact));

    MessageRowInput input;
    input.message = message("evt.1", 1, DiscussionRole::Agent, "Milo",
                            QStringLiteral("Settled in ") + fact + QStringLiteral(" for now."));
    input.message.subjectObjectId = fact;
    input.message.linkedObjectTitle = GetParam().eventTitle;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new DiscussionMessageRow(world.rows, input);
    column->addWidget(row);
    window.resize(560, 420);
    window.show();
    TestSupport::processEventsFor(std::chrono::milliseconds(50));

    const QString wanted = QStringLiteral("Ship the beta\u2019s coordinator");
    auto *body = row->findChild<MessageBodyView *>();
    ASSERT_TRUE(body);
    const QString text = body->toPlainText().remove(QChar(0x200B));
    EXPECT_FALSE(text.contains("room-coordinator:")) << text.toStdString();
    EXPECT_EQ(text.contains(wanted), factFetched) << text.toStdString();
    QWidget *line = row->findChild<QWidget *>("chat.linkedLine");
    ASSERT_TRUE(line && line->isVisible());
    QStringList linked;
    for (TWText *word : line->findChildren<TWText *>())
        if (word->isVisible() && word->text() != "Linked")
            linked << word->text();
    EXPECT_EQ(linked.filter(wanted).size(), 1) << linked.join(" | ").toStdString();
    EXPECT_TRUE(linked.filter("room-coordinator:").isEmpty()) << linked.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Namings, MessageRowNames,
                         testing::Values(Case {"Fetched", true, std::nullopt},
                                         Case {"FetchedWithTheEventsKey", true, key},
                                         Case {"OnlyTheEventsKey", false, key}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace message_row_names_test
