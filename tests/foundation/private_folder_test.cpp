#include "foundation/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace private_folder_test {

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(FreshPrivateFolderTest, EachFolderIsNewEmptyAndClosedToOthers)
{
    const auto first = freshPrivateFolder(QStringLiteral("cli"));
    const auto second = freshPrivateFolder(QStringLiteral("cli"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // In the per-user runtime folder, never a fixed name in the shared temporary folder.
    EXPECT_TRUE(first->startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tallowin/cli-"));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(*first).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QDir(*first).isEmpty());
    EXPECT_TRUE(removeFolderTree(*first));
    EXPECT_TRUE(removeFolderTree(*second));
    EXPECT_FALSE(QFileInfo::exists(*first));
}

TEST(RemoveFolderTreeTest, NeverFollowsALink)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFile(outside.filePath("keep.txt"), "precious");
    const auto folder = freshPrivateFolder(QStringLiteral("cli"));
    ASSERT_TRUE(folder);
    QDir(*folder).mkpath("deep/er");
    writeFile(*folder + "/deep/er/file", "x");
    // Links inside, to a file and to a folder outside.
    ASSERT_TRUE(QFile::link(outside.filePath("keep.txt"), *folder + "/deep/link-to-file"));
    ASSERT_TRUE(QFile::link(outside.path(), *folder + "/link-to-folder"));
    EXPECT_TRUE(removeFolderTree(*folder));
    EXPECT_FALSE(QFileInfo::exists(*folder));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));

    // The folder itself swapped for a link: the link goes, what it points at stays.
    const auto swapped = freshPrivateFolder(QStringLiteral("cli"));
    ASSERT_TRUE(swapped);
    ASSERT_TRUE(QDir().rmdir(*swapped));
    ASSERT_TRUE(QFile::link(outside.path(), *swapped));
    EXPECT_TRUE(removeFolderTree(*swapped));
    EXPECT_FALSE(QFileInfo(*swapped).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));
}

} // namespace private_folder_test
