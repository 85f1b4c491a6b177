/*
 * Checks how LocalArtifactIntake keeps its token: made on construction, read back from a file in
 * the data folder, replaced on demand or when the stored text will not do. None of the tests calls
 * start(), so no server is involved. Building a second intake on the same folder plays the part of
 * a restart.
 */
#include "diagnostics/loopback/local_artifact_intake.h"
#include "manual_clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace local_artifact_intake_test {

class LocalArtifactIntakeTest : public testing::Test
{
protected:
    QString tokenFile() const { return folder.filePath("local-intake.token"); }
    // Empty if the file cannot be opened, so a missing file never equals a token.
    QString stored() const
    {
        QFile file(tokenFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Replaces the whole content; the text is on disk once `file` is closed at the end of the
    // function.
    void store(const QByteArray &text) const
    {
        QFile file(tokenFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
    TestSupport::ManualClock clock;
};

TEST_F(LocalArtifactIntakeTest, RegeneratingTwiceLeavesTheSecondTokenInUseAndInAnOwnerOnlyFile)
{
    LocalArtifactIntake intake(folder.path(), clock, clock);
    const QString first = intake.token();
    // Attached after construction, so it counts the two regenerations only.
    QSignalSpy changed(&intake, &LocalArtifactIntake::tokenChanged);
    intake.regenerateToken();
    const QString second = [&] {
        intake.regenerateToken();
        return intake.token();
    }();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_NE(second, first);
    // 32 hex digits and four hyphens, without braces.
    EXPECT_EQ(second.size(), 36);
    EXPECT_FALSE(QUuid::fromString(second).isNull());
    EXPECT_EQ(stored(), second);
    // The process's own bits mirror the owner's; nothing for the group or others.
    const QFileDevice::Permissions mode = QFile::permissions(tokenFile())
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(LocalArtifactIntake(folder.path(), clock, clock).token(), second)
        << "a restart keeps it";
}

TEST_F(LocalArtifactIntakeTest, AStoredUUIDIsUsedAndAnythingElseIsReplacedByAFreshOne)
{
    // Written in lower case by Qt, while fresh tokens are upper-case: a stored token must come
    // back as it is, with only the line end dropped.
    const QString kept = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store(kept.toUtf8() + "\n");
    EXPECT_EQ(LocalArtifactIntake(folder.path(), clock, clock).token(), kept);

    store("not a token");
    LocalArtifactIntake intake(folder.path(), clock, clock);
    const QString fresh = intake.token();
    EXPECT_FALSE(QUuid::fromString(fresh).isNull());
    EXPECT_EQ(stored(), fresh);
    EXPECT_EQ(intake.serverURL(), std::nullopt) << "the loopback server does not listen yet";
}

TEST_F(LocalArtifactIntakeTest, AFileThatCannotBeWrittenLeavesTheNewTokenInUse)
{
    // A file where the data folder would be: nothing can be written below it.
    QFile blocker(folder.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    LocalArtifactIntake intake(folder.filePath("blocked/data"), clock, clock);
    const QString first = intake.token();
    intake.regenerateToken();
    // The change holds in memory even though neither token could be stored.
    EXPECT_NE(intake.token(), first);
    EXPECT_FALSE(QUuid::fromString(intake.token()).isNull());
    EXPECT_FALSE(QFile::exists(folder.filePath("blocked/data/local-intake.token")));
}

TEST_F(LocalArtifactIntakeTest, ATokenPathThatIsNoPlainFileNeverHangsTheReadAndIsReplaced)
{
    // A FIFO would block a plain read forever; a brace-wrapped UUID is not the token's form.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tokenFile()).constData(), 0600), 0);
    LocalArtifactIntake intake(folder.path(), clock, clock);
    const QString fresh = intake.token();
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(fresh, fresh.toUpper());
    // Could itself block if the FIFO were still there, so the check relies on the path now being a
    // plain file.
    EXPECT_EQ(stored(), fresh);

    store("{" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "}");
    // QUuid would parse the braces, so reading the text as a UUID is not enough to accept it.
    EXPECT_NE(LocalArtifactIntake(folder.path(), clock, clock).token().front(), u'{');
}

} // namespace local_artifact_intake_test
