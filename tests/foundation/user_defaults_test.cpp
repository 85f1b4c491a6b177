/*
 * Exercises UserDefaults, a store of settings by key in which registered defaults stand behind the
 * values kept in a file. Most of the tests write through one instance and then read, often through
 * a second instance on the same file, to see what was really kept. An instance made without a path
 * works on the user's settings, which these tests expect to find empty; one made with a path works
 * on that file. The table at the end builds good and blocked places for the file and checks the
 * problem reported for them.
 */
#include "foundation/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace user_defaults_test {

TEST(UserDefaultsTest, RegisteredDefaultsApplyUntilAValueIsStored)
{
    UserDefaults defaults;
    const QString key = QStringLiteral("tallowin.prefs.appManagedDelivery");
    // With neither a stored value nor a registered default, a flag reads false.
    EXPECT_FALSE(defaults.boolValue(key));
    defaults.registerDefaults({{key, true}});
    EXPECT_TRUE(defaults.boolValue(key));
    // contains() speaks of stored values only; a registered default does not count.
    EXPECT_FALSE(defaults.contains(key));

    // The spy starts after registerDefaults, so only the stores and the removal below are counted.
    QSignalSpy changed(&defaults, &UserDefaults::changed);
    defaults.setValue(key, false);
    defaults.setValue(key, false); // unchanged: no second signal
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(defaults.boolValue(key));
    // Removing the stored false brings the registered true back into view, and that counts as the
    // second change.
    defaults.remove(key);
    EXPECT_TRUE(defaults.boolValue(key));
    EXPECT_EQ(changed.count(), 2);
}

TEST(UserDefaultsTest, ValuesSurviveANewInstanceWithTheirTypes)
{
    {
        // The inner scope ends this instance before the next one opens, so the values read below
        // come from the file and not from a shared object.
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
    // The list keeps its own order, b before a, so it must not be sorted on the way.
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("tallowin.prefs.list")),
              (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    // Keys come back sorted, not in the order they were stored, and the prefix leaves out
    // tallowin.selectedWorkspaceId.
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
        // The stored value is the opposite of the default, so a true after clear() can only come
        // from the registration.
        defaults.setValue(flag, false);
        // A key outside the tallowin names shows that clear() does not go by prefix.
        defaults.setValue(QStringLiteral("org.example.other"), 7);
        defaults.sync();
        // Without this check, the file's absence after clear() would prove nothing.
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
        // An ini file holds plain text, in which this 7 looks the same as an int; the LongLong
        // expected below needs the type kept beside it.
        defaults.setValue(QStringLiteral("tw.count"), qint64(7));
        defaults.setValue(QStringLiteral("tw.ratio"), 0.25);
        // The same text as the flag above has in the file, so only the recorded type can tell this
        // string from a bool.
        defaults.setValue(QStringLiteral("tw.word"), QStringLiteral("true"));
        defaults.sync();
    }
    {
        // Writing through QSettings directly leaves a value with no type record. The scope ends
        // it, which flushes the value to the file, before the file is opened again.
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue(QStringLiteral("tw.legacy"), true);
    }
    UserDefaults reopened(file);
    // The default's value is false but the file says true: the default lends only its type, bool,
    // and the stored value wins.
    reopened.registerDefaults({{QStringLiteral("tw.legacy"), false}});
    EXPECT_EQ(reopened.value(QStringLiteral("tw.flag")), QVariant(true));
    EXPECT_EQ(reopened.value(QStringLiteral("tw.flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(reopened.value(QStringLiteral("tw.word")), QVariant(QStringLiteral("true")));
    EXPECT_EQ(reopened.value(QStringLiteral("tw.legacy")).typeId(), QMetaType::Bool);
    // The five are flag, count, ratio, word and legacy.
    EXPECT_EQ(reopened.keys(QStringLiteral("tw.")).size(), 5) << "type records are not keys";
    QSignalSpy changed(&reopened, &UserDefaults::changed);
    // The stored value has to be compared as a bool; set against the file's text it could look
    // like a change.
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

// Where the settings file is, as a test makes it in a folder of its own; the file's path in it.
struct StorageCase
{
    const char *name;
    // Prepares the given folder and returns the path the settings file should have. Nothing need
    // exist at that path.
    std::function<QString(const QDir &folder)> make;
    const char *says; // in the problem found; empty: none
    // The problem's title: what the person reads first says which of reading or keeping failed.
    const char *title = "";
};

class UserDefaultsStorage : public testing::TestWithParam<StorageCase>
{
};

// Settings that cannot be read or kept are found when the defaults are made, and said in words a
// person reads, with the file's path; settings that can be are found fine.
TEST_P(UserDefaultsStorage, SaysWhenTheSettingsCannotBeReadOrKept)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = GetParam().make(QDir(folder.path()));
    // Nothing is stored through this object, which is const, so the problem has to be found
    // without waiting for a first write to fail.
    const UserDefaults defaults(path);
    const std::optional<UserDefaults::StorageProblem> &problem = defaults.storageProblem();
    // Looks at the first character: an empty text means no problem is expected.
    if (!*GetParam().says) {
        EXPECT_FALSE(problem) << (problem ? problem->message.toStdString() : std::string());
        return;
    }
    // Stops the test here when there is no problem, since the lines below dereference the
    // optional.
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->title, GetParam().title);
    EXPECT_TRUE(problem->message.contains(QLatin1String(GetParam().says)))
        << problem->message.toStdString();
    // The message must name the full path, so that the person can find the file from any folder.
    EXPECT_TRUE(problem->message.contains(QFileInfo(path).absoluteFilePath()))
        << problem->message.toStdString();
}

// The content is a valid ini file with one key, so the case of a file kept before really has
// settings to read. Where the file only stands in a folder's way, its content does not matter.
void makeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nkey=1\n");
}

// A file or folders that do not exist yet are no problem. A folder at the file's own path is a
// reading problem, while a file in place of a folder above it is a saving one.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDefaultsStorage,
    testing::Values(
        StorageCase {"a_new_file",
                     [](const QDir &folder) { return folder.filePath("Tallowin.conf"); }, ""},
        StorageCase {"a_new_file_in_folders_still_to_make",
                     [](const QDir &folder) { return folder.filePath("a/b/Tallowin.conf"); }, ""},
        StorageCase {"a_file_kept_before",
                     [](const QDir &folder) {
                         makeFile(folder.filePath("Tallowin.conf"));
                         return folder.filePath("Tallowin.conf");
                     },
                     ""},
        StorageCase {"a_folder_where_the_file_goes",
                     [](const QDir &folder) {
                         // mkpath makes a folder with the settings file's own name, so something
                         // is there but cannot be read as a file.
                         folder.mkpath("Tallowin.conf");
                         return folder.filePath("Tallowin.conf");
                     },
                     "can't read its settings", "Settings can't be read"},
        StorageCase {"a_file_where_its_folder_goes",
                     [](const QDir &folder) {
                         // The parent folder's name is taken by a regular file, so the settings
                         // file can never be made; nothing is there to read, and the fault is in
                         // keeping.
                         makeFile(folder.filePath("Tallowin"));
                         return folder.filePath("Tallowin/Tallowin.conf");
                     },
                     "can't save its settings", "Settings aren't being kept"},
        StorageCase {"a_file_above_the_folders_to_make",
                     [](const QDir &folder) {
                         // Here the direct parent is merely missing, as in the a/b case that is
                         // fine. What differs is higher up: the nearest existing entry, config, is
                         // a file, so the folders below it cannot be made.
                         makeFile(folder.filePath("config"));
                         return folder.filePath("config/Tallowin/Tallowin.conf");
                     },
                     "can't save its settings", "Settings aren't being kept"}),
    [](const testing::TestParamInfo<StorageCase> &info) { return std::string(info.param.name); });

} // namespace user_defaults_test
