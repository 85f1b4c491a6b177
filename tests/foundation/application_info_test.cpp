/*
 * Checks how ApplicationInfo answers when its JSON file and the environment disagree, or when
 * either gives nothing usable. Each test writes a file into a temporary folder and builds the
 * object with a map standing in for the real environment. The process's own variables therefore
 * play no part in the results.
 */
#include "foundation/application_info.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace application_info_test {

namespace {

// A name outside the map gives nullopt rather than an empty string, so unset stays distinct from
// set but empty. The map is captured by copy and outlives the call.
ApplicationInfo::EnvironmentLookup fakeEnvironment(QHash<QString, QString> values)
{
    return [values](const QString &name) -> std::optional<QString> {
        if (!values.contains(name))
            return std::nullopt;
        return values.value(name);
    };
}

// Every call in one folder writes the same path, replacing the earlier JSON. The file closes on
// return, before a reader opens it.
QString writeInfo(const QTemporaryDir &dir, const QByteArray &json)
{
    const QString path = dir.filePath(ApplicationInfo::fileName);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(json);
    return path;
}

} // namespace

TEST(ApplicationInfoTest, EnvironmentOverridesTheFileKeyByKey)
{
    QTemporaryDir dir;
    const QString path
        = writeInfo(dir, R"({"TallowinAPIBaseURL":"https://file.example","TallowinTeamID":"TEAM",
        "SUEnableAutomaticChecks":false,"CFBundleShortVersionString":"1.2.3"})");
    ApplicationInfo info(path,
                         fakeEnvironment({{QStringLiteral("TallowinAPIBaseURL"),
                                           QStringLiteral("http://127.0.0.1:9")}}));
    EXPECT_EQ(info.value(ApplicationInfo::apiBaseURLKey), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(info.value(ApplicationInfo::teamIDKey), QStringLiteral("TEAM"));
    EXPECT_EQ(info.boolValue(ApplicationInfo::automaticChecksKey), false);
    EXPECT_EQ(info.version(), QStringLiteral("1.2.3"));
    EXPECT_FALSE(info.value(ApplicationInfo::clerkPublishableKeyKey));
}

TEST(ApplicationInfoTest, BlankValuesAndBrokenFilesReadAsAbsent)
{
    QTemporaryDir dir;
    ApplicationInfo blank(writeInfo(dir, R"({"TallowinClerkPublishableKey":"   "})"),
                          fakeEnvironment({}));
    // Three spaces still count as a value here; only the trimmed reading treats them as absent.
    EXPECT_TRUE(blank.value(ApplicationInfo::clerkPublishableKeyKey));
    EXPECT_FALSE(blank.trimmedValue(ApplicationInfo::clerkPublishableKeyKey));

    ApplicationInfo broken(writeInfo(dir, "{not json"), fakeEnvironment({}));
    EXPECT_FALSE(broken.value(ApplicationInfo::teamIDKey));
    EXPECT_EQ(broken.bundleIdentifier(), QStringLiteral("com.tallowin.desktop"));

    // This file was never written, and "maybe" must not read as true.
    ApplicationInfo missing(
        dir.filePath(QStringLiteral("absent.json")),
        fakeEnvironment({{QStringLiteral("SUEnableAutomaticChecks"), QStringLiteral("maybe")}}));
    EXPECT_FALSE(missing.boolValue(ApplicationInfo::automaticChecksKey));
}

} // namespace application_info_test
