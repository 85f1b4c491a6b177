// Every source of the folders that compose the program refuses a struct filled with a member
// left out, so that no slot of a service or composition struct is quietly left to its default.
#include "full_initializers.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace full_initializers_test {

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(FullInitializers, EveryCompositionSourceCarriesTheLine)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    EXPECT_EQ(sourcesWithoutFullInitializers(source, compositionFolders).join(u"\n").toStdString(),
              "");
    EXPECT_FALSE(QDir(source + QStringLiteral("/src/ui/shell")).isEmpty()) << "the tree was read";
}

TEST(FullInitializers, ASourceWithoutTheLineIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("src/app/kept.cpp")),
              "#include \"kept.h\"\n\n" + fullInitializersPragma.toUtf8() + "\n");
    writeFile(dir.filePath(QStringLiteral("src/ui/shell/models/new_screen.cpp")),
              "#include \"new_screen.h\"\n// #pragma GCC diagnostic error "
              "\"-Wmissing-field-initializers\" in a comment does not count\n");
    writeFile(dir.filePath(QStringLiteral("src/ui/shell/header_only.h")), "#pragma once\n");
    // Under the screens, only a source that reaches the application's context composes.
    writeFile(dir.filePath(QStringLiteral("src/ui/teams/program_wiring.cpp")),
              "#include \"ui/teams/program_wiring.h\"\n#include \"app/app_context.h\"\n");
    writeFile(dir.filePath(QStringLiteral("src/ui/teams/plain_view.cpp")),
              "#include \"ui/teams/plain_view.h\"\n");
    writeFile(dir.filePath(QStringLiteral("src/ui/rooms/kept_wiring.cpp")),
              "#include \"app/app_context.h\"\n" + fullInitializersPragma.toUtf8() + "\n");
    EXPECT_EQ(
        sourcesWithoutFullInitializers(dir.path(), compositionFolders),
        (QStringList {"src/ui/shell/models/new_screen.cpp", "src/ui/teams/program_wiring.cpp"}));
}

} // namespace

} // namespace full_initializers_test
