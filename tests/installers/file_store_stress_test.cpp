// A second process rewrites ~/.claude.json in a loop (by rename and in place) while plans are
// made and applied against it.
#include "installer_test_support.h"
#include "installers/config_merge.h"
#include "installers/transactional_file_store.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace file_store_stress_test {

using namespace InstallerTests;

namespace {

// Every member of `part` is in `whole` with an equal value, or, for objects, one holding all
// of its members (our own approval may have been added beside them).
bool holdsEveryMember(const ConfigJSON::Object &whole, const ConfigJSON::Object &part)
{
    for (const auto &[key, value] : part) {
        const ConfigJSON::Value *found = ConfigJSON::member(whole, key);
        if (!found)
            return false;
        if (found->isObject() && value.isObject()) {
            if (!holdsEveryMember(found->object(), value.object()))
                return false;
        } else if (!(*found == value)) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(FileStoreStressTest, ApplyingBesideARewritingToolLosesNoneOfItsWrites)
{
    const QString home = TestSupport::testHome();
    const QString path = home + QStringLiteral("/.claude.json");
    const QString record = home + QStringLiteral("/writer-record.json");
    const QString stop = home + QStringLiteral("/writer-stop");
    const QString folder = home + QStringLiteral("/.local/share/Tallowin/workspaces/ws_1");
    writeBytes(path, "{}\n");

    QProcess writer;
    writer.start(TestSupport::buildTreePath(QStringLiteral(CONFIG_REWRITER_PROGRAM)),
                 {path, record, stop});
    ASSERT_TRUE(writer.waitForStarted());

    auto fs = std::make_shared<PosixFileSystem>();
    QDateTime now(QDate(2026, 12, 16), QTime(3, 0), Qt::UTC);
    const TransactionalFileStore store(fs, [&now] { return now; });
    QHash<QString, QByteArray> backups;
    int applied = 0;
    int refused = 0;
    QElapsedTimer timer;
    timer.start();
    // A second and a half of turns, or on a loaded machine as long as it takes to have made
    // enough of them and applied one.
    const auto going = [&] {
        const bool enough = applied + refused > 20 && applied > 0;
        return applied + refused < 400 && timer.elapsed() < 60'000
            && (timer.elapsed() < 1500 || !enough);
    };
    for (int turn = 0; going(); ++turn) {
        // Several applies share a second, so backup names collide and take counters.
        if (turn % 3 == 0)
            now = now.addSecs(1);
        const auto read = readJSONObject(path, *fs);
        if (!read || !read->text)
            continue; // caught mid-write (empty or cut short): planning fails
        const QString after
            = QString::fromUtf8(ConfigJSON::writePretty(ConfigJSON::Value(
                                    ConfigMerge::approveClaudeProject(read->object, folder)))
                                + '\n');
        const auto failure = store.apply({path, read->text, after, {}});
        if (failure) {
            ASSERT_EQ(std::get<InstallerError>(*failure), InstallerError::concurrentEdit(path));
            ++refused;
        } else {
            ++applied;
        }
        for (const QString &name : namesIn(home, QStringLiteral(".claude.json.bak-"))) {
            const QByteArray bytes = readBytes(home + QLatin1Char('/') + name);
            const auto seen = backups.constFind(name);
            if (seen == backups.constEnd()) {
                backups.insert(name, bytes);
            } else {
                ASSERT_EQ(*seen, bytes) << "backup overwritten: " << qPrintable(name);
            }
        }
    }
    writeBytes(stop, "");
    ASSERT_TRUE(writer.waitForFinished(5000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_GT(applied + refused, 20);
    EXPECT_GT(applied, 0);
    RecordProperty("applied", applied);
    RecordProperty("refused", refused);

    // The writer's last write is whole in the file, whatever came after it.
    const ConfigJSON::Object last = objectAt(record);
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(holdsEveryMember(objectAt(path), last));
    EXPECT_LE(namesIn(home, QStringLiteral(".claude.json.bak-")).size(), 5);
    EXPECT_EQ(namesIn(home, QStringLiteral(".tallowin-tmp-")), QStringList());
}

} // namespace file_store_stress_test
