/*
 * Checks that `writeOwnerOnlyFile` leaves exactly the given text at mode 0600, even over a file
 * with wider access, and creates nothing when the parent folder is missing. Two helpers read the
 * mode and bytes back from disk.
 */
#include "diagnostics/debug_mirror/owner_only_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace owner_only_file_test {

namespace {

// The mask drops the file type bits, so 0100644 becomes 0644. A failed `stat` gives 0, which
// cannot pass for 0600.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

QByteArray contentsOf(const QString &path)
{
    // An unopenable file also reads as empty, so the mode check has to prove that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(OwnerOnlyFile, ReplacesAWiderFileWithExactlyTheTextAt0600)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("local-intake.token");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older and longer text");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QString token = QStringLiteral("0F8B5C3E-2D7A-4E19-9B6C-1A2B3C4D5E6F");
    writeOwnerOnlyFile(token, path);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(contentsOf(path), token.toUtf8()) << "36 bytes, no line end";

    // Empty text over 36 bytes must leave an existing file of length zero.
    writeOwnerOnlyFile(QString(), path);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(contentsOf(path), QByteArray());
}

TEST(OwnerOnlyFile, AMissingFolderIsNeitherCreatedNorReported)
{
    QTemporaryDir folder;
    writeOwnerOnlyFile(QStringLiteral("x"), folder.filePath("missing/local-intake.token"));
    EXPECT_FALSE(QFile::exists(folder.filePath("missing")));
}

} // namespace owner_only_file_test
