// The scope banner and the scope inspector.
#include "ui/discussion/models/scope_views_model.h"
#include "ui/discussion/scope_views.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scope_views_test {

namespace {

// Checks how a message's scope is compared with its thread root's, and how the result and the
// posting target are shown. The helper builds a message whose subject is its scope and whose
// parent makes it a reply; ThreadScopeFacts turns that, with what is known of the root and the
// current scope, into a verdict, a sentence and rows. ThreadScopeInspector is then built from the
// same kind of facts, while ScopeLensBanner is tested apart, with its optional coordinator,
// caution and actions.
DiscussionMessage message(std::optional<QString> subject, std::optional<QString> parent,
                          std::optional<QString> agentId = QString("codex"))
{
    DiscussionMessage m;
    m.id = "evt_9";
    m.seq = 0;
    m.displayName = "Codex";
    m.subjectObjectId = std::move(subject);
    m.parentEventId = std::move(parent);
    m.agentID = std::move(agentId);
    return m;
}

struct MismatchCase
{
    const char *name;
    std::optional<QString> subject;
    std::optional<QString> parent;
    // No value means the Lobby when parentFound is true, but an unknown scope when it is false, so
    // the two fields have to be read together.
    std::optional<QString> parentScope;
    bool parentFound;
    bool mismatch;
    // Compared for mismatch rows alone; the others leave it empty.
    QString text;
};

class ThreadScopeMismatchTest : public testing::TestWithParam<MismatchCase>
{
};

TEST_P(ThreadScopeMismatchTest, ComparesIdsNotNames)
{
    const MismatchCase &c = GetParam();
    // The scope on show is the same in every row: disc_here, named Release plan. A subject with
    // that id is worded by that name.
    const ThreadScopeFacts facts(message(c.subject, c.parent), c.parentScope, c.parentFound,
                                 QString("disc_here"), "Release plan");
    EXPECT_EQ(facts.isMismatch(), c.mismatch);
    if (c.mismatch)
        EXPECT_EQ(facts.mismatchText(), c.text);
}

// RootMessage is no mismatch although disc_a and disc_b differ, because without a parent there is
// no root to compare. RootNotLoaded is none either, since an unknown scope proves nothing.
// TwoOtherThreads reads "another thread" on both sides yet is a mismatch, as the ids decide and
// not the wording. The closing lambda names the tests after the rows, so a new row needs a unique
// name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadScopeMismatchTest,
    testing::Values(
        MismatchCase {"RootMessage", QString("disc_a"), std::nullopt, QString("disc_b"), true,
                      false},
        MismatchCase {"RootNotLoaded", QString("disc_a"), QString("evt_1"), std::nullopt, false,
                      false},
        MismatchCase {"BothInTheLobby", std::nullopt, QString("evt_1"), std::nullopt, true, false},
        MismatchCase {"LobbyReplyRootElsewhere", std::nullopt, QString("evt_1"),
                      QString("disc_other"), true, true,
                      "Scope mismatch — this reply is scoped to Lobby but its root is in another "
                      "thread. It may have landed in the wrong thread."},
        MismatchCase {"HereReplyRootInAnObject", QString("disc_here"), QString("evt_1"),
                      QString("mem_7"), true, true,
                      "Scope mismatch — this reply is scoped to Release plan but its root is in a "
                      "memory object. It may have landed in the wrong thread."},
        MismatchCase {"TwoOtherThreads", QString("disc_a"), QString("evt_1"), QString("disc_b"),
                      true, true,
                      "Scope mismatch — this reply is scoped to another thread but its root is in "
                      "another thread. It may have landed in the wrong thread."}),
    [](const testing::TestParamInfo<MismatchCase> &info) { return info.param.name; });

using Row = ThreadScopeFacts::Row;

TEST(ThreadScopeFacts, RowsOfARootAndOfAReply)
{
    // The scope's name equals its id and the agent's id equals the display name, so neither row
    // carries a third value. A root also has no row for its root's scope, which leaves four rows.
    const ThreadScopeFacts root(message(QString("disc_here"), std::nullopt, QString("Codex")),
                                std::nullopt, false, QString("disc_here"), "disc_here");
    EXPECT_EQ(root.rows(),
              (QList<Row> {{"This message's scope", "disc_here", std::nullopt},
                           {"Thread role", "Root message", std::nullopt},
                           {"Attributed to", "Codex", std::nullopt},
                           {"Event", "seq-0", QString("evt_9")}}));
    // Here the agent id is "codex" against the display name "Codex"; that difference in case is
    // enough for the id to appear beside the name. The root's scope is given as unknown, not as
    // the Lobby, because parentFound is false.
    const ThreadScopeFacts reply(message(std::nullopt, QString("evt_1")), std::nullopt, false,
                                 std::nullopt, "Lobby");
    EXPECT_EQ(reply.rows(),
              (QList<Row> {{"This message's scope", "Lobby", std::nullopt},
                           {"Thread role", "Reply", QString("parent evt_1")},
                           {"Root's scope", "Unknown — root not loaded", std::nullopt},
                           {"Attributed to", "Codex", QString("codex")},
                           {"Event", "seq-0", QString("evt_9")}}));
}

TEST(ThreadScopeInspectorView, ShowsTheMismatchBoxOnlyForAMismatch)
{
    bool closed = false;
    // A Lobby reply whose root is in disc_b, hence a mismatch. The flag is declared before the
    // panel because the close callback holds a reference to it.
    ThreadScopeInspector mismatch(message(std::nullopt, QString("evt_1")), QString("disc_b"), true,
                                  QString("disc_here"), "Release plan", [&] { closed = true; });
    EXPECT_EQ(mismatch.width(), ThreadScopeInspector::panelWidth);
    EXPECT_NE(mismatch.mismatchBox(), nullptr);
    mismatch.findChild<QPushButton *>("scopeInspector.close")->click();
    EXPECT_TRUE(closed);
    ThreadScopeInspector fine(message(QString("disc_here"), std::nullopt), std::nullopt, false,
                              QString("disc_here"), "Release plan", [] {});
    // The box is not created at all for a matching scope, so callers of mismatchBox have to expect
    // null.
    EXPECT_EQ(fine.mismatchBox(), nullptr);
}

TEST(ScopeLensBanner, TheLabelAndOnlyTheActionsGiven)
{
    EXPECT_EQ(scopeLensAccessibleLabel("Lobby", std::nullopt, std::nullopt),
              QString("Posting to Lobby"));
    DiscussionAgent coordinator {.agentId = "ondrel", .displayName = "Ondrel"};
    EXPECT_EQ(scopeLensAccessibleLabel("Lobby", coordinator, QString("agents reply in general")),
              QString("Posting to Lobby, coordinator Ondrel. Caution: agents reply in general"));
    int applied = 0;
    // The last two arguments are the template and decisions actions. An action left out gets no
    // button, so the decisions accessor returns null here.
    ScopeLensBanner banner("Release plan", coordinator, std::nullopt, [&] { ++applied; }, {});
    ASSERT_NE(banner.applyTemplateButton(), nullptr);
    EXPECT_EQ(banner.decisionsButton(), nullptr);
    EXPECT_EQ(banner.applyTemplateButton()->toolTip(), QString("Apply a dispatch template"));
    banner.applyTemplateButton()->click();
    EXPECT_EQ(applied, 1);
}

TEST(ScopeLensBanner, TheCautionComesAndGoesInTheSameBanner)
{
    DiscussionAgent coordinator {.agentId = "ondrel", .displayName = "Ondrel"};
    ScopeLensBanner banner("Lobby", coordinator, std::nullopt, std::nullopt, [] {});
    banner.resize(480, 40);
    // isVisible is false for a child of a hidden widget, so without show the later check for a
    // visible caution would fail whatever setWarning did.
    banner.show();
    const QString caution("agents reply in general");
    // The label exists even without a caution and is merely hidden, which lets setWarning reveal
    // it later.
    auto *text = banner.findChild<QLabel *>("scopeLens.caution");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isVisible());
    QPushButton *decisions = banner.decisionsButton();

    banner.setWarning(caution);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), caution);
    EXPECT_EQ(banner.accessibleName(), scopeLensAccessibleLabel("Lobby", coordinator, caution));
    // The same pointer as before the warning shows that the banner was updated in place and its
    // button not rebuilt.
    EXPECT_EQ(banner.decisionsButton(), decisions);

    banner.setWarning(std::nullopt);
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(banner.accessibleName(), QString("Posting to Lobby, coordinator Ondrel"));
    // Built with a caution, it shows it from the start.
    ScopeLensBanner warned("Lobby", std::nullopt, caution, std::nullopt, std::nullopt);
    warned.show();
    EXPECT_TRUE(warned.findChild<QLabel *>("scopeLens.caution")->isVisible());
}

} // namespace

} // namespace scope_views_test
