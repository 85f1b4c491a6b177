#include "foundation/user_defaults.h"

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

TEST(UserDefaultsTest, AFileOfItsOwnIsSeparateFromTheUsersSettings)
{
    QTemporaryDir dir;
    UserDefaults own(dir.filePath(QStringLiteral("defaults.ini")));
    own.setValue(QStringLiteral("tallowin.x"), 1);
    UserDefaults user;
    EXPECT_FALSE(user.contains(QStringLiteral("tallowin.x")));
}

} // namespace user_defaults_test
