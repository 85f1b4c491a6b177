/*
 * Gives the installer tests their file access and the paths of built programs. Reads are lenient:
 * fixture and objectAt go through readBytes, so an unreadable file arrives as empty bytes or an
 * empty object. Writing and copying instead record a test failure when they go wrong. No state is
 * kept between calls.
 */
#include "installer_test_support.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace InstallerTests {

QByteArray fixture(const QString &name)
{
    return readBytes(TestSupport::buildTreePath(QStringLiteral(INSTALLER_FIXTURES))
                     + QLatin1Char('/') + name);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failure returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
}

bool exists(const QString &path)
{
    // QFileInfo::exists follows links, so a dangling link needs the second check to count as
    // present.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

ConfigJSON::Object objectIn(const QByteArray &json)
{
    auto parsed = ConfigJSON::parse(json);
    auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return {};
    return value->object();
}

ConfigJSON::Object objectAt(const QString &path)
{
    return objectIn(readBytes(path));
}

QStringList namesIn(const QString &folder, const QString &prefix)
{
    QStringList names;
    // Hidden brings in dot names such as .claude.json.bak-*, and System brings in broken links.
    const QStringList all = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all) {
        if (name.startsWith(prefix))
            names.append(name);
    }
    return names;
}

QString describe(const std::optional<InstallerFailure> &failure)
{
    return failure ? failureDescription(*failure) : QString();
}

QString builtHelper()
{
    return TestSupport::buildTreePath(QStringLiteral(TALLOWIN_HELPER_PROGRAM));
}

QString standInRuntime()
{
    return TestSupport::buildTreePath(QStringLiteral(STAND_IN_RUNTIME_PROGRAM));
}

QString placeHelperWithRuntime(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/runtime"));
    // Copied, not linked: the helper finds its runtime beside its real file.
    const QString helper = folder + QStringLiteral("/tallowin-mcp-helper");
    // QFile::copy never overwrites, so a second call for the same folder fails here.
    EXPECT_TRUE(QFile::copy(builtHelper(), helper));
    EXPECT_TRUE(QFile::copy(standInRuntime(), folder + QStringLiteral("/runtime/tallowin-mcp")));
    return helper;
}

} // namespace InstallerTests
