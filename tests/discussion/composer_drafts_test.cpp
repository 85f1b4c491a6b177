// The composer's drafts, prefills and armed answers, and one open composer's use of them.
#include "discussion/composer/composer_drafts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_drafts_test {

namespace {

// Two workspaces, used to show that the same conversation key in each holds separate values.
const QString harbour = QStringLiteral("ws_harbour");
const QString quarry = QStringLiteral("ws_quarry");

TEST(ComposerDraftStore, KeepsNonEmptyTextPerKeyAndReadsTheLobbyAsTheEmptyKey)
{
    ComposerDraftStore drafts;
    // A key that was never written reads as the empty text, just like one that was removed.
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("disc_1")), "");
    drafts.write(harbour, std::nullopt, "lobby words");
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "lobby words");
    // No conversation and the empty string are one key, so callers may use either for the lobby.
    EXPECT_EQ(drafts.draft(harbour, QString()), "lobby words");
    // Blank text is kept; only the empty text removes the key.
    drafts.write(harbour, QStringLiteral("disc_1"), "   ");
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("disc_1")), "   ");
    drafts.write(harbour, QStringLiteral("disc_1"), "");
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("disc_1")), "");
    // A thread keeps its own draft beside its conversation's; keys are verbatim.
    drafts.write(harbour, QStringLiteral("thread:m_1"), "reply");
    // The "thread:" prefix is neither stripped nor matched in another letter case.
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("m_1")), "");
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("Thread:m_1")), "");
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("thread:m_1")), "reply");
}

TEST(ComposerDraftStore, KeepsEachWorkspacesDraftsApart)
{
    ComposerDraftStore drafts;
    drafts.write(harbour, std::nullopt, "for the harbour");
    EXPECT_EQ(drafts.draft(quarry, std::nullopt), "");
    // Clears the drafts of every workspace, not of a single one.
    drafts.removeAll();
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "");
}

TEST(ComposerPrefill, TakeRemovesAndPublishesOnceAndAnAbsentKeyPublishesNothing)
{
    ComposerPrefill prefill;
    QSignalSpy published(&prefill, &ComposerPrefill::pendingChanged);
    // There is nothing to take, so there is no change to publish.
    EXPECT_EQ(prefill.take(harbour, QStringLiteral("disc_1")), std::nullopt);
    EXPECT_EQ(published.count(), 0);
    prefill.write(harbour, QStringLiteral("disc_1"), "first");
    // A second write replaces the waiting text; it does not append to it.
    prefill.write(harbour, QStringLiteral("disc_1"), "second");
    ASSERT_EQ(published.count(), 2);
    using Pending = QHash<QString, QString>;
    // The second argument of the signal is the map of what is pending after the change, here that
    // of the second write.
    EXPECT_EQ(published.at(1).at(1).value<Pending>().value("disc_1"), "second");
    published.clear();
    EXPECT_EQ(prefill.take(harbour, QStringLiteral("disc_1")), "second");
    ASSERT_EQ(published.count(), 1);
    // The take publishes after the entry is gone, so listeners get a map without it.
    EXPECT_TRUE(published.at(0).at(1).value<Pending>().isEmpty());
    EXPECT_EQ(prefill.take(harbour, QStringLiteral("disc_1")), std::nullopt);
    EXPECT_EQ(published.count(), 1);
}

TEST(ComposerPrefill, ArmsAnswersPerWorkspaceWithoutPublishing)
{
    ComposerPrefill prefill;
    QSignalSpy published(&prefill, &ComposerPrefill::pendingChanged);
    prefill.arm(harbour, std::nullopt, "req_1");
    // Armed under std::nullopt and found under the empty string: answers use the same lobby key as
    // drafts.
    EXPECT_EQ(prefill.armedAnswer(harbour, QString()), "req_1");
    EXPECT_EQ(prefill.armedAnswer(quarry, std::nullopt), std::nullopt);
    prefill.disarm(harbour, std::nullopt);
    EXPECT_EQ(prefill.armedAnswer(harbour, std::nullopt), std::nullopt);
    // The spy was there from the start, so neither arming nor disarming emitted the signal.
    EXPECT_EQ(published.count(), 0);
}

TEST(ComposerPrefill, AppendsAfterTheTrimmedTextAndABlankLine)
{
    // Only the current text is trimmed; the prefill keeps its own spaces. If the current text is
    // blank, the prefill stands alone without an empty line before it. An empty prefill still adds
    // the line breaks, so "kept " becomes "kept" and two breaks.
    const struct
    {
        QString prefill, current, shown;
    } cases[] = {
        {"quote", "", "quote"},
        {"quote", " \n\t", "quote"},
        {"quote", "word ", "word\n\nquote"},
        {" spaced ", "  a\n", "a\n\n spaced "},
        {"", "kept ", "kept\n\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(appendingPrefill(c.prefill, c.current), c.shown) << c.current.toStdString();
}

TEST(ComposerDraftBinding, OpensWithTheDraftDropsTheArmedAnswerOfABlankOneThenTakesThePrefill)
{
    ComposerDraftStore drafts;
    ComposerPrefill prefill;
    // "   " was typed and the conversation left: reopened, the spaces show and the answer goes.
    drafts.write(harbour, QStringLiteral("disc_1"), "   ");
    prefill.arm(harbour, QStringLiteral("disc_1"), "req_1");
    {
        // The inner block ends this binding before the next prefill is written. Were it still
        // open, it would take the prefill at once instead of leaving it to wait.
        ComposerDraftBinding binding(drafts, prefill, harbour, QStringLiteral("disc_1"),
                                     ComposerDraftBinding::Prefills::Taken);
        EXPECT_EQ(binding.open(), "   ");
        EXPECT_EQ(prefill.armedAnswer(harbour, QStringLiteral("disc_1")), std::nullopt);
    }
    // A prefill written while the conversation was closed waits, then replaces the blank draft.
    prefill.arm(harbour, QStringLiteral("disc_1"), "req_2");
    prefill.write(harbour, QStringLiteral("disc_1"), "> quoted");
    ComposerDraftBinding binding(drafts, prefill, harbour, QStringLiteral("disc_1"),
                                 ComposerDraftBinding::Prefills::Taken);
    // The steps in open() have an order: the blank draft first drops "req_2", then the prefill
    // fills the text. Were the prefill taken first, the text would no longer be blank and the
    // answer would stay armed.
    EXPECT_EQ(binding.open(), "> quoted");
    // The taken prefill is written to the draft store too, so it is not lost when the composer
    // closes before an edit.
    EXPECT_EQ(drafts.draft(harbour, QStringLiteral("disc_1")), "> quoted");
    EXPECT_TRUE(prefill.pending(harbour).isEmpty());
    // Reopened with text present, the armed answer survives.
    EXPECT_EQ(prefill.armedAnswer(harbour, QStringLiteral("disc_1")), std::nullopt);
    prefill.arm(harbour, QStringLiteral("disc_1"), "req_3");
    ComposerDraftBinding again(drafts, prefill, harbour, QStringLiteral("disc_1"),
                               ComposerDraftBinding::Prefills::Taken);
    EXPECT_EQ(again.open(), "> quoted");
    EXPECT_EQ(prefill.armedAnswer(harbour, QStringLiteral("disc_1")), "req_3");
}

TEST(ComposerDraftBinding, TakesAPrefillWrittenWhileOpenAndWritesEveryEditBack)
{
    ComposerDraftStore drafts;
    ComposerPrefill prefill;
    ComposerDraftBinding lobby(drafts, prefill, harbour, std::nullopt,
                               ComposerDraftBinding::Prefills::Taken);
    QSignalSpy replaced(&lobby, &ComposerDraftBinding::textReplaced);
    EXPECT_EQ(lobby.open(), "");
    // An edit is stored as typed, with its trailing space. The space goes only when a prefill is
    // joined to the text.
    lobby.textEdited("word ");
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "word ");
    // Starts after the binding has opened, so the count below covers the next write alone.
    QSignalSpy published(&prefill, &ComposerPrefill::pendingChanged);
    prefill.write(harbour, std::nullopt, "answer:");
    // Delivered before the writer goes on: the write and the take's own publication.
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toString(), "word\n\nanswer:");
    // One publication for the write and one for the take that the open binding makes in answer to
    // it.
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "word\n\nanswer:");
    // Another conversation's or another workspace's prefill is not taken.
    prefill.write(harbour, QStringLiteral("disc_2"), "elsewhere");
    prefill.write(quarry, std::nullopt, "other workspace");
    EXPECT_EQ(replaced.count(), 1);
    // Not taken by the harbour's lobby, though the key is the same: it waits for a composer in its
    // own workspace.
    EXPECT_EQ(prefill.pending(quarry).value(QString()), "other workspace");
    // Sending empties the text, which removes the draft.
    lobby.textEdited("");
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "");
}

TEST(ComposerDraftBinding, AReplyThreadKeepsItsDraftAndTakesNoPrefill)
{
    ComposerDraftStore drafts;
    ComposerPrefill prefill;
    drafts.write(harbour, QStringLiteral("thread:m_1"), "reply draft");
    prefill.write(harbour, QStringLiteral("thread:m_1"), "not for threads");
    // With Ignored, the prefill is left alone both on opening and while open.
    ComposerDraftBinding thread(drafts, prefill, harbour, QStringLiteral("thread:m_1"),
                                ComposerDraftBinding::Prefills::Ignored);
    QSignalSpy replaced(&thread, &ComposerDraftBinding::textReplaced);
    EXPECT_EQ(thread.open(), "reply draft");
    prefill.write(harbour, QStringLiteral("thread:m_1"), "still not");
    EXPECT_EQ(replaced.count(), 0);
    // The second write replaced the first, and it still waits because nothing took it.
    EXPECT_EQ(prefill.pending(harbour).value("thread:m_1"), "still not");
}

TEST(ComposerDraftBinding, NothingOfOneWorkspaceShowsInAnotherOrAfterThePurge)
{
    ComposerDraftStore drafts;
    ComposerPrefill prefill;
    ComposerDraftBinding first(drafts, prefill, harbour, std::nullopt,
                               ComposerDraftBinding::Prefills::Taken);
    first.open();
    first.textEdited("private to the harbour");
    prefill.arm(harbour, std::nullopt, "req_1");
    prefill.write(harbour, QStringLiteral("disc_1"), "waiting");
    // The first binding stays open, so both workspaces have a live lobby composer over the same
    // stores.
    ComposerDraftBinding second(drafts, prefill, quarry, std::nullopt,
                                ComposerDraftBinding::Prefills::Taken);
    EXPECT_EQ(second.open(), "");
    EXPECT_EQ(prefill.armedAnswer(quarry, std::nullopt), std::nullopt);
    QSignalSpy published(&prefill, &ComposerPrefill::pendingChanged);
    drafts.removeAll();
    prefill.removeAll();
    // Only the harbour had a prefill waiting, and clearing it is published once.
    EXPECT_EQ(published.count(), 1);
    // Opens the conversation whose prefill was waiting, to show that it went with the purge.
    ComposerDraftBinding later(drafts, prefill, harbour, QStringLiteral("disc_1"),
                               ComposerDraftBinding::Prefills::Taken);
    EXPECT_EQ(later.open(), "");
    EXPECT_EQ(prefill.armedAnswer(harbour, std::nullopt), std::nullopt);
    // The first binding is still open with text of its own, and it must not write that text back
    // after the purge.
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), "");
}

} // namespace

} // namespace composer_drafts_test
