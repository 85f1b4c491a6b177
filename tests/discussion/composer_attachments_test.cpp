// Attached files read and uploaded two at a time, against deferred doubles and real files.
#include "discussion/composer/composer_attachments.h"

#include "deferred_completions.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_attachments_test {

namespace {

using Status = PendingAttachment::Status;

// Holds calls open under a name until the test completes them, so the test decides in which order
// reads and uploads end.
template<typename T> using Deferred = TestSupport::DeferredCompletions<T>;

// Derives the object id from the file name, so an assertion can build the same reference again and
// compare it whole.
ArtifactRef refFor(const QString &filename, qint64 size = 0, const QString &mime = {})
{
    return {QStringLiteral("obj_") + filename, filename, mime, size, QStringLiteral("other")};
}

// Drives the model without disk or network. The reader is handed over at construction, the upload
// action with each add, and both end in deferred calls that the tests complete by file name.
class ComposerAttachments : public testing::Test
{
protected:
    // Records the bytes and the MIME type before it waits, so both can be checked while the upload
    // is still open.
    ComposerAttachmentsModel::Uploader uploader()
    {
        return [this](QByteArray data, QString filename, QString mime) {
            uploadedBytes.insert(filename, data);
            uploadedMimes.insert(filename, mime);
            return uploads.wait(filename);
        };
    }
    // Keys a read by the file name without its folder. Two files of the same name therefore share
    // one key.
    ComposerAttachmentsModel::Reader reader()
    {
        return [this](QString path) { return reads.wait(QFileInfo(path).fileName()); };
    }
    // The folder need not exist: the paths only ever reach the deferred reader.
    QList<QUrl> files(const QStringList &names) const
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/attached/") + name));
        return urls;
    }
    // Finds the first item of that name, so it suits only queues where the names differ.
    Status statusOf(const QString &filename) const
    {
        for (const PendingAttachment &item : model->queue().items)
            if (item.filename == filename)
                return item.status;
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded and
        // the caller goes on with a status.
        ADD_FAILURE() << "no item " << filename.toStdString();
        return Status::Failed;
    }
    QList<Status> statuses() const
    {
        QList<Status> all;
        for (const PendingAttachment &item : model->queue().items)
            all.append(item.status);
        return all;
    }
    // Ends a read and waits until the upload has started, because the result may reach the model
    // only through the event loop. A failed ASSERT in here leaves just this helper, not the test
    // that called it.
    void readBytes(const QString &name, const QByteArray &bytes)
    {
        reads.complete(name, bytes);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting(name); }));
    }
    // Takes both outcomes: a reference leads to Done, std::nullopt to Failed. The caller checks
    // which one it was.
    void finishUpload(const QString &name, std::optional<ArtifactRef> ref)
    {
        uploads.complete(name, ref);
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return statusOf(name) == Status::Done || statusOf(name) == Status::Failed; }));
    }

    Deferred<std::optional<QByteArray>> reads;
    Deferred<std::optional<ArtifactRef>> uploads;
    QHash<QString, QByteArray> uploadedBytes;
    QHash<QString, QString> uploadedMimes;
    // Declared last so that it is destroyed first: the reader and the upload actions it holds
    // refer to the members above.
    std::unique_ptr<ComposerAttachmentsModel> model
        = std::make_unique<ComposerAttachmentsModel>(reader());
};

TEST_F(ComposerAttachments, ReadsAndUploadsTwoAtATimeInQueueOrder)
{
    // The first two reads start within the call itself, which is why the statuses are checked
    // without waiting.
    model->add(files({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}), uploader());
    EXPECT_EQ(statuses(),
              (QList<Status> {Status::Reading, Status::Reading, Status::Queued, Status::Queued,
                              Status::Queued}));
    EXPECT_EQ(reads.calls, (QStringList {"a.txt", "b.txt"}));
    EXPECT_TRUE(model->queue().hasPending());
    // The second file ends its read first, to show that items move on independently of their order
    // in the queue.
    readBytes("b.txt", "bee");
    EXPECT_EQ(statusOf("b.txt"), Status::Uploading);
    // The size is that of the bytes read, three for "bee".
    EXPECT_EQ(model->queue().items.at(1).size, 3);
    // Still two in flight: nothing more starts until one finishes.
    EXPECT_EQ(statusOf("c.txt"), Status::Queued);
    // The slot is held from the start of the read to the end of the upload. Only now can "c.txt"
    // start.
    finishUpload("b.txt", refFor("b.txt", 3));
    EXPECT_EQ(statusOf("b.txt"), Status::Done);
    EXPECT_EQ(statusOf("c.txt"), Status::Reading);
    EXPECT_EQ(statusOf("d.txt"), Status::Queued);
    // Empty content is still content: the file goes on to its upload.
    readBytes("a.txt", "");
    // An upload that gives no reference fails the item, and its slot goes to "d.txt".
    finishUpload("a.txt", std::nullopt);
    EXPECT_EQ(model->queue().items.at(0).failure, "Upload failed");
    EXPECT_EQ(statusOf("d.txt"), Status::Reading);
    // A failed read ends the item without an upload, and its slot goes to "e.txt".
    reads.complete("c.txt", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return statusOf("c.txt") == Status::Failed; }));
    EXPECT_EQ(model->queue().items.at(2).failure, "Couldn't read");
    EXPECT_EQ(statusOf("e.txt"), Status::Reading);
    EXPECT_EQ(uploadedMimes.value("b.txt"), "text/plain");
    // Failed items neither block nor count; the done one is the only reference.
    readBytes("d.txt", "d");
    finishUpload("d.txt", refFor("d.txt", 1));
    readBytes("e.txt", "e");
    finishUpload("e.txt", refFor("e.txt", 1));
    EXPECT_FALSE(model->queue().hasPending());
    // The references come in queue order, without the failed "a.txt" and "c.txt".
    EXPECT_EQ(model->queue().completedRefs(),
              (QList<ArtifactRef> {refFor("b.txt", 3), refFor("d.txt", 1), refFor("e.txt", 1)}));
}

TEST_F(ComposerAttachments, ARemovedItemDropsItsLateResultAndFreesItsSlot)
{
    model->add(files({"a.txt", "b.txt", "c.txt"}), uploader());
    const QUuid first = model->queue().items.at(0).id;
    // Its read is still open, yet the slot is free at once: "c.txt" starts without waiting for the
    // late result.
    model->remove(first);
    EXPECT_EQ(model->queue().items.size(), 2);
    EXPECT_EQ(statusOf("c.txt"), Status::Reading);
    reads.complete("a.txt", QByteArray("late"));
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a wrong upload would show.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(uploads.isWaiting("a.txt"));
    EXPECT_EQ(model->queue().items.size(), 2);
    // An upload that ends after its item was removed changes nothing either.
    readBytes("b.txt", "b");
    // With "a.txt" gone, index 0 is "b.txt", whose upload is open at this point.
    model->remove(model->queue().items.at(0).id);
    uploads.complete("b.txt", refFor("b.txt"));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    ASSERT_EQ(model->queue().items.size(), 1);
    EXPECT_EQ(model->queue().items.at(0).filename, "c.txt");
    EXPECT_EQ(statusOf("c.txt"), Status::Reading);
    EXPECT_TRUE(model->queue().completedRefs().isEmpty());
}

TEST_F(ComposerAttachments, AChangeOfScopeEmptiesTheQueueButTheFirstOrTheSameScopeDoesNot)
{
    // The first scope a model is given empties nothing.
    model->setScope(QStringLiteral("disc_1"));
    model->add(files({"a.txt"}), uploader());
    model->setScope(QStringLiteral("disc_1"));
    EXPECT_EQ(model->queue().items.size(), 1);
    // No scope counts as a scope of its own, so going from "disc_1" to none is a change.
    model->setScope(std::nullopt);
    EXPECT_TRUE(model->queue().items.isEmpty());
    // The read outlived its item, and its result must not bring the item back.
    reads.complete("a.txt", QByteArray("late"));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(model->queue().items.isEmpty());
    // Each pair is applied to a model of its own. Two times std::nullopt is no change; from
    // std::nullopt to "x" is one, though std::nullopt was the first scope given.
    const struct
    {
        std::optional<QString> from, to;
        bool resets;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, QStringLiteral("x"), true},
        {QStringLiteral("x"), std::nullopt, true},
        {QStringLiteral("x"), QStringLiteral("y"), true},
        {QStringLiteral("thread:m"), QStringLiteral("thread:m"), false},
    };
    for (const auto &c : cases) {
        // A fresh model for each row, so that "from" really is its first scope.
        ComposerAttachmentsModel scoped(reader());
        scoped.setScope(c.from);
        // Restoring gives the queue an item at once, with no read to complete.
        scoped.restore({refFor("kept.txt")});
        scoped.setScope(c.to);
        EXPECT_EQ(scoped.queue().items.isEmpty(), c.resets) << c.to.value_or("none").toStdString();
    }
}

// The upload action is fixed when an item starts, not when it is added. The second add here
// replaces the action for everything still queued, including files of the first add.
TEST_F(ComposerAttachments, AStartedItemKeepsTheUploadActionItStartedWith)
{
    model->add(files({"a.txt", "b.txt", "c.txt"}), uploader());
    QStringList secondAction;
    model->add(files({"d.txt"}), [&](QByteArray, QString filename, QString) {
        secondAction.append(filename);
        return uploads.wait(filename);
    });
    // "a.txt" started before the second add, so its upload goes through the first action.
    readBytes("a.txt", "a");
    EXPECT_TRUE(secondAction.isEmpty());
    // Frees a slot for "c.txt". It was added with the first action but starts after the second
    // add, so it must use the second.
    finishUpload("a.txt", refFor("a.txt"));
    readBytes("c.txt", "c");
    EXPECT_EQ(secondAction, QStringList {"c.txt"});
    // Nothing is left in flight when the test ends.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // Each poll completes whatever is waiting, because ending one item lets the next one
        // start. A single pass could miss items that were still queued.
        for (const PendingAttachment &item : model->queue().items) {
            if (reads.isWaiting(item.filename))
                reads.complete(item.filename, QByteArray("x"));
            if (uploads.isWaiting(item.filename))
                uploads.complete(item.filename, std::nullopt);
        }
        return !model->queue().hasPending();
    }));
}

TEST_F(ComposerAttachments, ResetCancelsEverythingAndRestoredReferencesShowAsDone)
{
    // The same file twice gives two items. Only the ids tell them apart, and removal goes by id.
    model->add(files({"a.txt", "a.txt"}), uploader());
    EXPECT_NE(model->queue().items.at(0).id, model->queue().items.at(1).id);
    EXPECT_EQ(reads.calls, (QStringList {"a.txt", "a.txt"}));
    // Both reads are still open here, and the queue must be empty without waiting for them.
    model->reset();
    EXPECT_TRUE(model->queue().items.isEmpty());
    model->restore({refFor("back.pdf", 2048, "application/pdf")});
    ASSERT_EQ(model->queue().items.size(), 1);
    const PendingAttachment &back = model->queue().items.at(0);
    EXPECT_EQ(back.status, Status::Done);
    EXPECT_EQ(back.filename, "back.pdf");
    EXPECT_EQ(back.size, 2048);
    // A restored item is finished work and must not count as pending.
    EXPECT_FALSE(model->queue().hasPending());
    // The reference comes back whole, MIME type and size included.
    EXPECT_EQ(model->queue().completedRefs(),
              QList<ArtifactRef> {refFor("back.pdf", 2048, "application/pdf")});
}

TEST(ComposerAttachmentMime, NamesTheTypeByExtensionOnly)
{
    // The extension matches in either letter case, as "photo.PNG" shows. A missing or unknown one
    // gives the general binary type, and a well-known name such as "Makefile" makes no difference.
    const struct
    {
        QString filename, mime;
    } cases[] = {
        {"notes.txt", "text/plain"},
        {"photo.PNG", "image/png"},
        {"report.pdf", "application/pdf"},
        {"Makefile", "application/octet-stream"},
        {"archive.zzqq", "application/octet-stream"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComposerAttachmentsModel::mimeType(c.filename), c.mime)
            << c.filename.toStdString();
}

TEST(ComposerAttachmentFiles, ReadsRealFilesAndMarksTheUnreadableOnes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Uses EXPECT because the lambda returns a value. The file is closed when the lambda ends, so
    // its bytes are on disk before the model reads.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder.filePath(name);
    };
    write("empty.txt", "");
    write("NOTES", "no extension");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    const QString locked = write("locked.txt", "secret");
    if (geteuid() == 0) {
        // Root reads a mode-000 file: a link whose target is gone fails the read instead.
        QFile::remove(locked);
        // The broken link takes the name of the locked file, so the checks below hold for both
        // branches.
        ASSERT_TRUE(QFile::link(folder.filePath("gone.txt"), locked));
    } else {
        // An empty set of permissions is mode 000, which keeps even the owner from reading.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    }
    QHash<QString, std::pair<qint64, QString>> uploaded;
    // Built without a reader, so this model reads the disk itself.
    ComposerAttachmentsModel model;
    QList<QUrl> urls;
    // The order counts: the checks below find the items by index, with the two unreadable ones at
    // 2 and 3.
    for (const QString name : {"empty.txt", "NOTES", "folder", "locked.txt"})
        urls.append(QUrl::fromLocalFile(folder.filePath(name)));
    model.add(urls,
              [&](QByteArray data, QString filename,
                  QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
                  // Returns its reference without suspending, so no upload stays open.
                  uploaded.insert(filename, {data.size(), mime});
                  co_return refFor(filename, data.size(), mime);
              });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.queue().hasPending(); },
                                       std::chrono::seconds(30)));
    const QList<PendingAttachment> &items = model.queue().items;
    // Guards the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).status, Status::Done);
    // An empty file has size 0 and is Done, so no bytes must not be taken for a failed read.
    EXPECT_EQ(items.at(0).size, 0);
    EXPECT_EQ(uploaded.value("empty.txt"), std::make_pair(qint64(0), QString("text/plain")));
    EXPECT_EQ(items.at(1).status, Status::Done);
    EXPECT_EQ(uploaded.value("NOTES").second, "application/octet-stream");
    for (const int unreadable : {2, 3}) {
        EXPECT_EQ(items.at(unreadable).status, Status::Failed) << unreadable;
        EXPECT_EQ(items.at(unreadable).failure, "Couldn't read");
    }
    // Only "empty.txt" and "NOTES" were uploaded: a failed read never gets as far as the upload
    // action.
    EXPECT_EQ(uploaded.size(), 2);
}

// What is no regular file of a bounded size is never read whole, and nothing blocks on it: a
// FIFO, a link to an endless device and a file past the limit each fail at once.
TEST(ComposerAttachmentFiles, RefusesWhatIsNoRegularFileOfBoundedSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("pipe.txt");
    // No writer is opened, so an ordinary blocking open for reading would wait on it without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeros = folder.filePath("zeros.bin");
    // The device reports no useful size and never reaches an end, so a check of the size alone
    // would let it through.
    ASSERT_TRUE(QFile::link("/dev/zero", zeros));
    const QString big = folder.filePath("big.mov");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the limit is the smallest size that must be refused.
        ASSERT_TRUE(file.resize(ComposerAttachmentsModel::maxAttachmentBytes + 1)); // sparse
    }
    const QString small = folder.filePath("small.txt");
    {
        // The inner block closes the file, which writes out its buffered bytes before the model
        // reads it.
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("fits");
    }
    // Lets a reader that did block on the FIFO go, whatever the outcome.
    const auto unblock = qScopeGuard([&] {
        // With O_NONBLOCK the open fails at once if nobody reads the FIFO. If a reader is blocked,
        // opening and closing the write end wakes it and gives it an end of file. The guard also
        // runs when an ASSERT leaves the test early.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });

    QStringList uploaded;
    ComposerAttachmentsModel model;
    model.add({QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(zeros), QUrl::fromLocalFile(big),
               QUrl::fromLocalFile(small)},
              [&](QByteArray data, QString filename,
                  QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
                  uploaded.append(filename);
                  co_return refFor(filename, data.size(), mime);
              });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.queue().hasPending(); }));
    const QList<PendingAttachment> &items = model.queue().items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).failure, "Couldn't read");
    EXPECT_EQ(items.at(1).failure, "Couldn't read");
    // The size has its own message, so the user can tell a file that is too large from one that
    // cannot be read.
    EXPECT_EQ(items.at(2).failure, "Larger than 64 MB");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items.at(i).status, Status::Failed) << i;
    EXPECT_EQ(items.at(3).status, Status::Done);
    // Three refused files in front of it do not keep the last one from its upload.
    EXPECT_EQ(uploaded, QStringList {"small.txt"});
}

// A file whose name holds a line break is shown and uploaded under its safe name.
TEST(ComposerAttachmentFiles, UploadsUnderTheSafeName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The line break is to become "_", while U+202E, which turns the reading direction, is to go
    // without a trace. Left in place it could make the ".exe" at the end look like another
    // extension.
    const QString path = folder.filePath("line\nbreak\u202Etxt.exe");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The QFile lives until the end of the test, so it must be closed here for its byte to reach
    // the disk before the read.
    file.close();
    QStringList uploaded;
    ComposerAttachmentsModel model;
    model.add({QUrl::fromLocalFile(path)},
              [&](QByteArray data, QString filename,
                  QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
                  uploaded.append(filename);
                  co_return refFor(filename, data.size(), mime);
              });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.queue().hasPending(); }));
    EXPECT_EQ(model.queue().items.first().filename, "line_breaktxt.exe");
    EXPECT_EQ(uploaded, QStringList {"line_breaktxt.exe"});
}

// A file name as it is on disk and the name it must be stored under.
struct NameCase
{
    const char *name;
    QString filename;
    QString stored;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NameCase. It
// prints the short name of the case rather than a file name of up to 5004 characters.
void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << c.name;
}

class StoredNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(StoredNames, AreSafeBoundedAndKeepTheExtension)
{
    const QString stored = ComposerAttachmentsModel::storedName(GetParam().filename);
    EXPECT_EQ(stored, GetParam().stored);
    // The limit is in UTF-8 bytes, not characters; 255 is the usual limit for a file name on Linux
    // file systems.
    EXPECT_LE(stored.toUtf8().size(), 255);
}

// Each control character, line break or separator becomes one "_", so CR and U+2028 in a row give
// two. A long name is cut before its extension: 251 + 4 bytes make 255. "é" takes two bytes, so
// 125 of them fill 250 of the 251 left beside ".txt", and half a character is never kept. A suffix
// too long to keep is cut like any other text: 2 + 253 bytes. Names with nothing usable become
// "attachment".
INSTANTIATE_TEST_SUITE_P(
    Names, StoredNames,
    testing::Values(NameCase {"Plain", "Report 2026.pdf", "Report 2026.pdf"},
                    NameCase {"LineBreaks", "a\nb\r\u2028c.txt", "a_b__c.txt"},
                    NameCase {"Controls", QStringLiteral("x\x1b[31m\x7f\u0085.md"), "x_[31m__.md"},
                    NameCase {"Separators", "../up\\and/over.sh", ".._up_and_over.sh"},
                    NameCase {"DirectionOverride", "\u202Egnp.exe", "gnp.exe"},
                    NameCase {"DotsOnly", "..", "attachment"},
                    NameCase {"Blank", "  ", "attachment"},
                    NameCase {"LongKeepsTheExtension", QString(5000, u'x') + ".png",
                              QString(251, u'x') + ".png"},
                    NameCase {"LongMultibyteCutsWholeCharacters", QString(300, u'\u00e9') + ".txt",
                              QString(125, u'\u00e9') + ".txt"},
                    NameCase {"LongWithAnOverlongSuffix", "a." + QString(400, u'y'),
                              "a." + QString(253, u'y')}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace composer_attachments_test
