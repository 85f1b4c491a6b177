#include "foundation/user_defaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace user_defaults_test {

TEST(UserDefaultsTest, RegisteredDefaultsApplyUntilAValueIsStored)
{
    UserDefaults defaults;
    const QString key = QStringLiteral("tallowin.prefs.appManagedDelivery");
    EXPECT_FALSE(defaults.boolValue(key));
    defaults.registerDefaults({{key, true}});
    EXPECT_TRUE(defaults.boolValue(key));
    EXPECT_FALSE(defaults.contains(key));

    QSignalSpy changed(&defaults, &UserDefaults::changed);
    defaults.setValue(key, false);
    defaults.setValue(key, false); // unchanged: no second signal
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(defaults.boolValue(key));
    defaults.remove(key);
    EXPECT_TRUE(defaults.boolValue(key));
    EXPECT_EQ(changed.count(), 2);
}

TEST(UserDefaultsTest, ValuesSurviveANewInstanceWithTheirTypes)
{
    {
        UserDefaults defaults;
        defaults.setValue(QStringLiteral("tallowin.selectedWorkspaceId"), QStringLiteral("ws_1"));
        defaults.setValue(QStringLiteral("tallowin.prefs.flag"), true);
        defaults.setValue(QStringLiteral("tallowin.prefs.count"), 42);
        defaults.setValue(QStringLiteral("tallowin.prefs.list"),
                          QStringList {QStringLiteral("b"), QStringLiteral("a")});
        defaults.sync();
    }
    UserDefaults reopened;
    EXPECT_EQ(reopened.stringValue(QStringLiteral("tallowin.selectedWorkspaceId")),
              QStringLiteral("ws_1"));
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("tallowin.prefs.flag")));
    EXPECT_EQ(reopened.intValue(QStringLiteral("tallowin.prefs.count")), 42);
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("tallowin.prefs.list")),
              (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(
        reopened.keys(QStringLiteral("tallowin.prefs.")),
        (QStringList {QStringLiteral("tallowin.prefs.count"), QStringLiteral("tallowin.prefs.flag"),
                      QStringLiteral("tallowin.prefs.list")}));
}

TEST(UserDefaultsTest, ClearingRemovesEveryKeyAndTheFileButKeepsTheRegisteredDefaults)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("defaults.conf"));
    const QString flag = QStringLiteral("tallowin.prefs.appManagedDelivery");
    {
        UserDefaults defaults(file);
        defaults.registerDefaults({{flag, true}});
        defaults.setValue(flag, false);
        defaults.setValue(QStringLiteral("org.example.other"), 7);
        defaults.sync();
        ASSERT_TRUE(QFile::exists(file));

        defaults.clear();
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(defaults.keys().isEmpty());
        EXPECT_TRUE(defaults.boolValue(flag)) << "the registered default reads again";
    }
    EXPECT_FALSE(QFile::exists(file)) << "nothing is written back when the object goes";
    EXPECT_TRUE(UserDefaults(file).keys().isEmpty());
}

// What reads the raw value (the client-state capture) sees the stored type after a restart, not
// the settings file's text; a file written without type records falls back to the defaults'.
TEST(UserDefaultsTest, RawValuesKeepTheirStoredTypeAfterARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(file);
        defaults.setValue(QStringLiteral("tw.flag"), true);
        defaults.setValue(QStringLiteral("tw.count"), qint64(7));
        defaults.setValue(QStringLiteral("tw.ratio"), 0.25);
        defaults.setValue(QStringLiteral("tw.word"), QStringLiteral("true"));
        defaults.sync();
    }
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue(QStringLiteral("tw.legacy"), true);
    }
    UserDefaults reopened(file);
    reopened.registerDefaults({{QStringLiteral("tw.legacy"), false}});
    EXPECT_EQ(reopened.value(QStringLiteral("tw.flag")), QVariant(true));
    EXPECT_EQ(reopened.value(QStringLiteral("tw.flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.word")), QVariant(QStringLiteral("true")));
    EXPECT_EQ(reopened.value(QStringLiteral("tw.legacy")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reopened.keys(QStringLiteral("tw.")).size(), 5) << "type records are not keys";
    QSignalSpy changed(&reopened, &UserDefaults::changed);
    reopened.setValue(QStringLiteral("tw.flag"), true);
    EXPECT_EQ(changed.count(), 0) << "an equal value read back is no change";
}

TEST(UserDefaultsTest, AFileOfItsOwnIsSeparateFromTheUsersSettings)
{
    QTemporaryDir dir;
    UserDefaults own(dir.filePath(QStringLiteral("defaults.ini")));
    own.setValue(QStringLiteral("tallowin.x"), 1);
    UserDefaults user;
    EXPECT_FALSE(user.contains(QStringLiteral("tallowin.x")));
}

} // namespace user_defaults_test
