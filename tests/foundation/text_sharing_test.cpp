// Texts shared among records decoded together: equal texts end up in one string, the values and
// their null or empty state stay as they were, and past its bound a sharing keeps new words as
// they are while still sharing the ones it holds.
#include "foundation/text_sharing.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace text_sharing_test {

namespace {

// A text with its own storage, as a decoder makes one for each record.
QString fresh(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(TextSharing, EqualTextsShareOneStringAcrossRunsAndReturns)
{
    TextSharing sharing;
    QList<QString> texts {fresh("contains"), fresh("contains"), fresh("produced"),
                          fresh("contains"), fresh("ведётся"),  fresh("ведётся")};
    const QList<QString> values = texts;
    for (QString &text : texts)
        sharing.share(text);
    EXPECT_EQ(texts, values);
    EXPECT_TRUE(texts.at(1).isSharedWith(texts.at(0)));
    EXPECT_TRUE(texts.at(3).isSharedWith(texts.at(0)));
    EXPECT_TRUE(texts.at(5).isSharedWith(texts.at(4)));
    EXPECT_FALSE(texts.at(2).isSharedWith(texts.at(0)));
}

TEST(TextSharing, LeavesNullEmptyAndAbsentTextsAsTheyAre)
{
    TextSharing sharing;
    QString null;
    QString empty = fresh("");
    std::optional<QString> absent;
    sharing.share(empty);
    sharing.share(null);
    sharing.share(absent);
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_FALSE(absent.has_value());
}

TEST(TextSharing, PastItsBoundKeepsNewWordsAsTheyAreAndStillSharesTheOldOnes)
{
    TextSharing sharing;
    QList<QString> words;
    for (qsizetype n = 0; n < TextSharing::distinctWords; ++n) {
        words.append(QStringLiteral("2026-01-01T00:00:%1Z").arg(n));
        sharing.share(words.last());
    }
    QString again = QStringLiteral("2026-01-01T00:00:%1Z").arg(7);
    QString beyond = QStringLiteral("after the bound");
    QString beyondAgain = QStringLiteral("after the bound");
    QString between = QStringLiteral("2026-01-01T00:00:%1Z").arg(8);
    sharing.share(again);
    sharing.share(beyond);
    sharing.share(between);
    sharing.share(beyondAgain);
    EXPECT_TRUE(again.isSharedWith(words.at(7)));
    EXPECT_TRUE(between.isSharedWith(words.at(8)));
    EXPECT_EQ(beyondAgain, beyond);
    EXPECT_FALSE(beyondAgain.isSharedWith(beyond));
}

} // namespace

} // namespace text_sharing_test
