/*
 * Checks how check results are kept per workspace in user defaults, as one JSON text under a
 * single key. Saving takes a map from tool to result and replaces that workspace's part of the
 * text; loading picks one workspace out of it. The tests also reach behind the store, writing raw
 * text with storeText and reading it with stored, so they pin the format as well as the round
 * trip.
 */
#include "foundation/seconds_since_2001.h"
#include "foundation/user_defaults.h"
#include "installers/sources/source_verification_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The store over a user-defaults file of its own.
struct VerificationStoreTest : testing::Test
{
    // Declared first because defaults takes its path from here and store is built on defaults.
    // Destruction runs the other way, so the folder is deleted last.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    SourceVerificationStore store {defaults};

    void storeText(const QByteArray &text) { defaults.setValue(store.key(), text); }
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(defaults.value(store.key()).toByteArray()).object();
    }
};

QDateTime at(qint64 seconds)
{
    return dateFromSecondsSince2001(double(seconds));
}

} // namespace

TEST_F(VerificationStoreTest, UsesTheSourcesKey)
{
    // Spelled out because results already saved would no longer be found under another key.
    EXPECT_EQ(store.key(), "tallowin.sources.verifications.v1");
}

TEST_F(VerificationStoreTest, NothingStoredLoadsEmpty)
{
    EXPECT_TRUE(store.load("ws-1").empty());
    EXPECT_TRUE(store.load("").empty());
    EXPECT_TRUE(store.loadAll().isEmpty());
}

TEST_F(VerificationStoreTest, LoadsTheStoredWorkspaceOnly)
{
    storeText(R"({"ws-1":{"claude":{"never":{}}}})");
    const SourceVerificationStore::WorkspaceResults expected {
        {ClientID::Claude, SourceVerification::never()}};
    EXPECT_EQ(store.load("ws-1"), expected);
    EXPECT_TRUE(store.load("ws-2").empty());
}

TEST_F(VerificationStoreTest, SavesTheSameJsonWithDatesSince2001)
{
    store.save({{ClientID::Claude, SourceVerification::verified(at(700000000))},
                {ClientID::Cursor, SourceVerification::failed(at(700000060), "read=offline")}},
               "ws-1");
    EXPECT_EQ(defaults.value(store.key()).typeId(), QMetaType::QByteArray);
    // Parsed before comparing, so spacing and key order in the saved text do not matter.
    const QJsonObject expected = QJsonDocument::fromJson(
                                     R"({"ws-1":{"claude":{"verified":{"at":700000000}},
                                         "cursor":{"failed":{"at":700000060,
                                                              "reason":"read=offline"}}}})")
                                     .object();
    EXPECT_EQ(stored(), expected);
    // A second store over the same defaults (the next launch) reads it back.
    UserDefaults again {folder.filePath("defaults.conf")};
    const SourceVerificationStore::WorkspaceResults loaded
        = SourceVerificationStore(again).load("ws-1");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at(ClientID::Claude), SourceVerification::verified(at(700000000)));
    EXPECT_EQ(loaded.at(ClientID::Cursor),
              SourceVerification::failed(at(700000060), "read=offline"));
}

TEST_F(VerificationStoreTest, LeavesOutKeysThatAreNotAToolsExactId)
{
    // Ids must match in case as well: "Claude" is left out although "claude" is a tool.
    storeText(R"({"ws-1":{"Claude":{"never":{}},"windsurf":{"never":{}},"codex":{"never":{}}},
                 "ws-2":{"CURSOR":{"never":{}}}})");
    const SourceVerificationStore::WorkspaceResults expected {
        {ClientID::Codex, SourceVerification::never()}};
    EXPECT_EQ(store.load("ws-1"), expected);
    // Saving ws-1 drops its unknown keys; ws-2 keeps them as stored.
    store.save(store.load("ws-1"), "ws-1");
    EXPECT_EQ(stored().value("ws-1").toObject().keys(), QStringList {"codex"});
    EXPECT_EQ(stored().value("ws-2").toObject().keys(), QStringList {"CURSOR"});
}

TEST_F(VerificationStoreTest, SavingAnEmptyMapKeepsOtherWorkspaces)
{
    storeText(R"({"ws-1":{"claude":{"never":{}}},"ws-2":{"codex":{"verified":{"at":5}}}})");
    store.save({}, "ws-1");
    // The workspace stays as a key with an empty object instead of being removed.
    EXPECT_EQ(stored().value("ws-1"), QJsonObject {});
    EXPECT_TRUE(stored().contains("ws-1"));
    EXPECT_EQ(store.load("ws-2").at(ClientID::Codex), SourceVerification::verified(at(5)));
}

TEST_F(VerificationStoreTest, AnUnreadableEntryLoadsEmptyAndTheNextSaveReplacesIt)
{
    const QByteArray entries[] = {
        "not json",
        R"(["ws-1"])",
        R"({"ws-1":[]})",
        // One bad result makes the whole entry unreadable.
        R"({"ws-1":{"claude":{"never":{}}},"ws-2":{"codex":{}}})",
    };
    for (const QByteArray &entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        storeText(entry);
        EXPECT_TRUE(store.load("ws-1").empty());
        store.save({{ClientID::Cursor, SourceVerification::never()}}, "ws-3");
        // The next save gives up everything that was unreadable: in the last entry the good result
        // of ws-1 is lost along with the {} of ws-2, which names no case. storeText overwrites the
        // whole value, so nothing carries over between rounds.
        EXPECT_EQ(stored(),
                  QJsonDocument::fromJson(R"({"ws-3":{"cursor":{"never":{}}}})").object());
    }
}

TEST_F(VerificationStoreTest, TheEmptyWorkspaceIdIsAKeyOfItsOwn)
{
    store.save({{ClientID::ClaudeDesktop, SourceVerification::never()}}, "");
    // An empty id is not taken to mean "no workspace"; save and load both use it as given.
    EXPECT_EQ(store.load("").size(), 1u);
    EXPECT_TRUE(store.load("ws-1").empty());
}
