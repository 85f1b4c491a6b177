/*
 * Checks where the device ID comes from and that every source ends in the same stored state. Each
 * row sets up a file, a stored default, both or neither, then reads the ID through a fresh
 * StableDeviceID. Whatever was chosen must afterwards stand in both the file and the defaults.
 */
#include "api/stable_device_id.h"
#include "foundation/user_defaults.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace stable_device_id_test {

namespace {

struct DeviceIdCase
{
    const char *name;
    std::optional<QByteArray> fileContent;
    std::optional<QString> storedDefault;
    std::optional<QString> expected; // none: a new random UUID
};

void PrintTo(const DeviceIdCase &c, std::ostream *os)
{
    *os << c.name;
}

class StableDeviceIDChoice : public testing::TestWithParam<DeviceIdCase>
{
};

TEST_P(StableDeviceIDChoice, prefersTheFileThenTheDefaultThenANewIdAndWritesBothBack)
{
    const DeviceIdCase &c = GetParam();
    const QString path = QDir(TestSupport::testHome()).filePath("device-id");
    UserDefaults defaults(QDir(TestSupport::testHome()).filePath("defaults.ini"));
    if (c.fileContent) {
        // Closed and flushed at the end of this block, so the content is on disk before the device
        // ID is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*c.fileContent);
    }
    if (c.storedDefault)
        defaults.setValue(StableDeviceID::defaultsKey, *c.storedDefault);

    StableDeviceID device(defaults, path);
    const QString id = device.value();
    // A random ID has no fixed value to compare with. QUuid::fromString gives a null UUID for text
    // that does not parse, so a non-null one shows the form is right.
    if (c.expected)
        EXPECT_EQ(id, *c.expected);
    else
        EXPECT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
    EXPECT_EQ(device.value(), id); // cached

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is rewritten in a fixed form: "  FILE-ID \n" must come back as "FILE-ID\n", trimmed
    // and ending in one newline.
    EXPECT_EQ(written.readAll(), id.toUtf8() + '\n');
    // Clears the owner's read and write bits; whatever remains, such as group or other access or
    // an execute bit, fails the test.
    EXPECT_EQ(written.permissions()
                  & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    EXPECT_EQ(defaults.stringValue(StableDeviceID::defaultsKey), id);
}

// A file of white space counts as no file. The stored default "device-local" counts as no default,
// so that row expects a new UUID, which must also replace it in the defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, StableDeviceIDChoice,
    testing::Values(DeviceIdCase {"file_wins", QByteArray("  FILE-ID \n"), QString("DEFAULT-ID"),
                                  QString("FILE-ID")},
                    DeviceIdCase {"blank_file_uses_default", QByteArray(" \n"),
                                  QString("DEFAULT-ID"), QString("DEFAULT-ID")},
                    DeviceIdCase {"no_file_uses_default", std::nullopt, QString("DEFAULT-ID"),
                                  QString("DEFAULT-ID")},
                    DeviceIdCase {"device_local_default_is_ignored", std::nullopt,
                                  QString("device-local"), std::nullopt},
                    DeviceIdCase {"nothing_makes_a_new_id", std::nullopt, std::nullopt,
                                  std::nullopt}),
    [](const testing::TestParamInfo<DeviceIdCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace stable_device_id_test
