/*
 * Copies the library files and synced settings into one JSON envelope and exchanges it with the
 * server. hydrate() runs first: it either finds local files and leaves them alone, or fetches the
 * stored envelope and passes it through fromJson(), acceptedFiles() and restore(). Only an outcome
 * that settles which side holds the state sets m_mayPush, which push() checks before it sends.
 * Changes reach push() through schedulePush() and debounced(), or directly through flushPush().
 * m_pushing and m_pushAgain keep one push running at a time, and pushEnded wakes flushes that wait
 * for it.
 */
#include "client_state_sync.h"

#include "api/api_client.h"
#include "app/shell_notifications.h"
#include "foundation/seconds_since_2001.h"
#include "foundation/snapshot_file.h"
#include "foundation/user_defaults.h"
#include "tallowin_kit/json_reading.h"
#include "tallowin_kit/url_encoding.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

Q_LOGGING_CATEGORY(lcClientState, "com.tallowin.desktop.client-state")

namespace {

// Both keys carry the "tallowin." prefix, so capturedDefaultKey() would let them through if they
// were not named here.
const QStringList excludedDefaultKeys {QStringLiteral("tallowin.deviceUserID"),
                                       QStringLiteral("tallowin.lastSignedInUserId")};

// A FIFO, a device or an oversized file in the library reads as none, never blocking or
// filling memory.
std::optional<QByteArray> readLibraryFile(const QString &directory, const QString &relative)
{
    return SnapshotFile::readRegularFile(QDir(directory).filePath(relative));
}

} // namespace

// All integer types become qint64 and float becomes double, so a value may come back from
// toVariant() with a wider type than it was stored with.
std::optional<TWDefaultValue> TWDefaultValue::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return TWDefaultValue {value.toBool()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TWDefaultValue {value.toLongLong()};
    case QMetaType::Double:
    case QMetaType::Float:
        return TWDefaultValue {value.toDouble()};
    case QMetaType::QString:
        return TWDefaultValue {value.toString()};
    default:
        return std::nullopt;
    }
}

QVariant TWDefaultValue::toVariant() const
{
    return std::visit([](const auto &payload) { return QVariant::fromValue(payload); }, value);
}

QJsonObject TWDefaultValue::toJson() const
{
    // The order must match the alternatives of the variant in the header, because index() picks
    // the name. An integer 7 has index 1 and becomes {"int": {"_0": 7}}.
    static const QString names[] = {QStringLiteral("bool"), QStringLiteral("int"),
                                    QStringLiteral("double"), QStringLiteral("string")};
    const QJsonValue payload = std::visit([](const auto &v) { return QJsonValue(v); }, value);
    return QJsonObject {{names[value.index()], QJsonObject {{QStringLiteral("_0"), payload}}}};
}

std::optional<TWDefaultValue> TWDefaultValue::fromJson(const QJsonValue &json)
{
    // toObject() gives an empty object for any other JSON type, so the size test below is safe to
    // evaluate before the kind of value is known.
    const QJsonObject object = json.toObject();
    if (!json.isObject() || object.size() != 1) {
        qCWarning(lcClientState) << "Invalid number of keys found, expected one.";
        return std::nullopt;
    }
    const QString kind = object.begin().key();
    // A missing "_0" yields an undefined value, which passes none of the type checks below and
    // ends in nullopt.
    const QJsonValue payload = object.begin().value().toObject().value(QStringLiteral("_0"));
    if (kind == QLatin1String("bool") && payload.isBool())
        return TWDefaultValue {payload.toBool()};
    // JSON has one number type, so whole numbers are told apart by value: toInteger() returns 0
    // for 2.5, the comparison fails and the value is refused, while 3.0 is accepted as 3.
    if (kind == QLatin1String("int") && payload.isDouble()
        && payload.toDouble() == double(payload.toInteger()))
        return TWDefaultValue {payload.toInteger()};
    if (kind == QLatin1String("double") && payload.isDouble())
        return TWDefaultValue {payload.toDouble()};
    if (kind == QLatin1String("string") && payload.isString())
        return TWDefaultValue {payload.toString()};
    return std::nullopt;
}

QByteArray ClientStateSync::Envelope::toJson() const
{
    QJsonObject fileObject;
    // File contents are arbitrary bytes and a JSON string is text, hence base64, which is plain
    // ASCII and loses nothing through Latin-1.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        fileObject.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    QJsonObject defaultObject;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        defaultObject.insert(it.key(), it.value().toJson());
    const QJsonObject root {{QStringLiteral("envelopeVersion"), envelopeVersion},
                            {QStringLiteral("capturedAt"), secondsSince2001(capturedAt)},
                            {QStringLiteral("files"), fileObject},
                            {QStringLiteral("defaults"), defaultObject}};
    // QJsonObject keeps its keys sorted, at every level.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// All or nothing: one file that is not valid base64, or one setting that cannot be read, refuses
// the whole envelope. Paths, setting keys and the version's value are not judged here;
// acceptedFiles(), restore() and hydrate() do that.
std::optional<ClientStateSync::Envelope> ClientStateSync::Envelope::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("envelopeVersion"));
    const QJsonValue captured = root.value(QStringLiteral("capturedAt"));
    const QJsonValue files = root.value(QStringLiteral("files"));
    const QJsonValue defaults = root.value(QStringLiteral("defaults"));
    // A time no date can hold is no capture time: the blob is refused as any malformed one.
    const std::optional<double> capturedSeconds
        = TallowinKit::StrictObject::dateSecondsOf(captured);
    if (!version.isDouble() || !capturedSeconds || !files.isObject() || !defaults.isObject())
        return std::nullopt;
    Envelope envelope;
    // toInt() returns 0 for a number that is not whole, so a version of 1.5 becomes 0 and fails
    // the later comparisons with 1.
    envelope.envelopeVersion = version.toInt();
    envelope.capturedAt = dateFromSecondsSince2001(*capturedSeconds);
    const QJsonObject fileObject = files.toObject();
    for (auto it = fileObject.begin(); it != fileObject.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        // The default decoding mode skips invalid characters and would return altered bytes; this
        // one reports an error instead.
        const auto bytes = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        envelope.files.insert(it.key(), *bytes);
    }
    const QJsonObject defaultObject = defaults.toObject();
    for (auto it = defaultObject.begin(); it != defaultObject.end(); ++it) {
        std::optional<TWDefaultValue> value = TWDefaultValue::fromJson(it.value());
        if (!value)
            return std::nullopt;
        envelope.defaults.insert(it.key(), *value);
    }
    return envelope;
}

// The paths are relative to the data folder and double as the keys of Envelope::files. The one
// list decides what capture() reads, what acceptedFiles() lets through and which files make
// hydrate() treat the library as not empty, so a new entry changes all three.
const QStringList &ClientStateSync::libraryFiles()
{
    static const QStringList files {QStringLiteral("recipes/custom.json"),
                                    QStringLiteral("recipes/persona-bindings.json"),
                                    QStringLiteral("recipes/avatar-bindings.json"),
                                    QStringLiteral("recipes/teams.json"),
                                    QStringLiteral("recipes/deployments.json"),
                                    QStringLiteral("recipes/room-teams.json"),
                                    QStringLiteral("recipes/seats.json"),
                                    QStringLiteral("profile/profile.json")};
    return files;
}

// Used in both directions, by capture() and restore(), so a setting that is never sent is also
// never taken from the server's copy.
bool ClientStateSync::capturedDefaultKey(const QString &key)
{
    return (key.startsWith(QLatin1String("tallowin.")) || key.startsWith(QLatin1String("tw.")))
        && !excludedDefaultKeys.contains(key);
}

// Unlike fromJson(), this drops unsuitable files one by one and keeps the rest. Only an envelope
// version other than 1 empties the whole result.
QMap<QString, QByteArray> ClientStateSync::acceptedFiles(const Envelope &envelope)
{
    QMap<QString, QByteArray> accepted;
    if (envelope.envelopeVersion != 1)
        return accepted;
    for (auto it = envelope.files.cbegin(); it != envelope.files.cend(); ++it) {
        // The key becomes a path below the data folder in restore(), so only an exact match with a
        // known path may pass.
        if (!libraryFiles().contains(it.key()) || it.value().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(it.value());
        if (!document.isObject())
            continue;
        // The files below "recipes/" keep their format version under another key than
        // profile/profile.json does.
        const QString versionKey = it.key().startsWith(QLatin1String("recipes/"))
            ? QStringLiteral("schemaVersion")
            : QStringLiteral("version");
        const QJsonValue version = document.object().value(versionKey);
        // Compared as a double so that nothing is rounded: 1 and 1.0 pass, while 1.5, a missing
        // key and the string "1" do not.
        if (!version.isDouble() || version.toDouble() != 1.0)
            continue;
        accepted.insert(it.key(), it.value());
    }
    return accepted;
}

// Check envelopeVersion before calling, as hydrate() does: for another version no file is written,
// but the settings are still set. A file that fails is skipped and not counted, so eight accepted
// files with one failure return 7.
int ClientStateSync::restore(const Envelope &envelope, const QString &directory,
                             UserDefaults &defaults)
{
    if (!QFileInfo(directory).isDir())
        return 0;
    const QMap<QString, QByteArray> accepted = acceptedFiles(envelope);
    int written = 0;
    for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
        const QString target = QDir(directory).filePath(it.key());
        // The "recipes" and "profile" folders may not exist yet in a new data folder, and
        // QSaveFile does not create them.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed write leaves no half-written library file behind.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()
            || !file.commit())
            continue;
        // Has to follow commit(), because a new target does not exist under its name before that.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ++written;
    }
    // The copy comes from the server: it sets only what a capture sends, never the device's
    // own id or the last signed-in user.
    for (auto it = envelope.defaults.cbegin(); it != envelope.defaults.cend(); ++it) {
        if (capturedDefaultKey(it.key()))
            defaults.setValue(it.key(), it.value().toVariant());
    }
    return written;
}

// Files that are missing, empty or unreadable are left out without an error, and a missing folder
// still lets the settings be captured. The result is nullopt only when neither files nor settings
// were found.
std::optional<ClientStateSync::Envelope> ClientStateSync::capture(const QString &directory,
                                                                  const UserDefaults &defaults,
                                                                  const QDateTime &now)
{
    Envelope envelope;
    envelope.capturedAt = now;
    if (QFileInfo(directory).isDir()) {
        for (const QString &relative : libraryFiles()) {
            const std::optional<QByteArray> bytes = readLibraryFile(directory, relative);
            if (bytes && !bytes->isEmpty())
                envelope.files.insert(relative, *bytes);
        }
    }
    for (const QString &key : defaults.keys()) {
        if (!capturedDefaultKey(key))
            continue;
        // Settings of a kind the envelope cannot carry, such as lists, are skipped; the others are
        // still sent.
        if (const std::optional<TWDefaultValue> value
            = TWDefaultValue::fromVariant(defaults.value(key)))
            envelope.defaults.insert(key, *value);
    }
    if (envelope.files.isEmpty() && envelope.defaults.isEmpty())
        return std::nullopt;
    return envelope;
}

ClientStateSync::ClientStateSync(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Goes through m_services because `services` has already been moved from.
    m_services.notifications.observe(ShellNotification::decisionProfileChanged, this,
                                     [this](const QVariant &) { schedulePush(); });
}

// Ends a waiting debounce early. debounced() then stops either on its cancelled token or on its
// null QPointer, and does not push from a destroyed object.
ClientStateSync::~ClientStateSync()
{
    if (m_pushTask)
        m_pushTask->cancel();
}

// The GET in hydrate() and the PUT in push() share this address, so what one device stores is what
// it later reads back.
QString ClientStateSync::path() const
{
    return QStringLiteral("/api/client-state/") + TallowinKit::pathSegment(m_services.deviceId())
        + QStringLiteral("?client=dizuri");
}

void ClientStateSync::setOutcome(HydrationOutcome outcome)
{
    if (m_outcome == outcome)
        return;
    // Stored before the signal, so a slot that reads hydrationOutcome() sees the new value.
    m_outcome = outcome;
    Q_EMIT hydrationOutcomeChanged();
}

// Local files win: if any library path is occupied, the server is not asked at all. Otherwise the
// reply decides between no copy yet, a restored copy and a failure. After a failure m_mayPush is
// not set, so a library that looks empty cannot replace a server copy that was not read.
QCoro::Task<> ClientStateSync::hydrate()
{
    // The object may be destroyed while the request is awaited; the pointer turns null then, and
    // no member may be touched.
    QPointer<ClientStateSync> self = this;
    const QString directory = m_services.directory;
    if (QFileInfo(directory).isDir()) {
        for (const QString &relative : libraryFiles()) {
            // Something there that cannot be read is still the person's: nothing is restored
            // over it.
            const QFileInfo entry(QDir(directory).filePath(relative));
            if (entry.exists() && (!entry.isFile() || entry.size() > 0)) {
                // Set before setOutcome(), so that slots of hydrationOutcomeChanged already find
                // mayPush() true. The other successful exits keep the same order.
                m_mayPush = true;
                setOutcome(HydrationOutcome::NotNeeded);
                co_return;
            }
        }
    }
    APIRequest apiRequest = APIRequest::get(path());
    const APIResult<QByteArray> reply = co_await m_services.api.send(std::move(apiRequest));
    if (!self)
        co_return;
    if (!reply) {
        const APIError &error = reply.error();
        // "No copy stored" can arrive as either of two error kinds. It is not a failure: there is
        // nothing to lose on the server, so pushing may begin.
        if (error.kind() == APIError::Kind::NotFound
            || (error.kind() == APIError::Kind::Server
                && error.code() == QLatin1String("not_found"))) {
            m_mayPush = true;
            setOutcome(HydrationOutcome::NotNeeded);
            co_return;
        }
        qCCritical(lcClientState).noquote()
            << "client-state hydrate failed:" << error.errorDescription();
        setOutcome(HydrationOutcome::Failed);
        co_return;
    }
    // The envelope is JSON text inside a JSON string, {"data": {"state": "..."}}, and is therefore
    // parsed a second time. A missing level gives an empty object, and `state` is then not a
    // string.
    const QJsonValue state = QJsonDocument::fromJson(reply.value())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("state"));
    const std::optional<Envelope> envelope
        = state.isString() ? Envelope::fromJson(state.toString().toUtf8()) : std::nullopt;
    // A copy of another version is a newer client's: restoring part of it, or letting a local
    // edit overwrite it, would lose that client's state.
    if (!envelope || envelope->envelopeVersion != 1) {
        qCCritical(lcClientState) << "client-state blob could not be decoded — leaving the "
                                     "library empty";
        setOutcome(HydrationOutcome::Failed);
        co_return;
    }
    const int written = restore(*envelope, directory, m_services.defaults);
    // Comes after the files are written and before the outcome is announced, so that slots
    // reacting to Restored run after the reload was asked for.
    m_services.reloadLibrary();
    qCInfo(lcClientState) << "client-state restored files=" << written << "of"
                          << envelope->files.size();
    m_mayPush = true;
    setOutcome(HydrationOutcome::Restored);
}

void ClientStateSync::schedulePush()
{
    if (m_pushTask)
        m_pushTask->cancel();
    // A cancelled token stays cancelled, so each wait needs its own. The earlier coroutine holds a
    // copy of the old token and ends by it.
    m_pushTask = TallowinKit::Cancellation::create();
    // Not awaited: a QCoro task starts at once and goes on after the returned Task is dropped.
    debounced(m_pushTask);
}

// With changes at 0 s and 3 s, the first wait is cancelled at 3 s and the only push starts at 8 s.
QCoro::Task<> ClientStateSync::debounced(TallowinKit::CancellationToken token)
{
    QPointer<ClientStateSync> self = this;
    co_await m_services.sleeper.sleep(pushDelay, token);
    if (!self || token->isCancelled())
        co_return;
    // push() gets no token here. Cancelling m_pushTask therefore ends only the wait, and a later
    // schedulePush() does not break off a request already under way.
    co_await self->push();
}

// Requests made during a push are merged: however many arrive, m_pushAgain causes one more pass,
// which captures the state afresh. A failed request is logged and not repeated by itself; the next
// change or flush sends the state again.
QCoro::Task<> ClientStateSync::push(TallowinKit::CancellationToken cancellation)
{
    QPointer<ClientStateSync> self = this;
    if (m_pushing) {
        // Dropping it would leave the server's copy without the last edits.
        m_pushAgain = true;
        co_return;
    }
    m_pushing = true;
    do {
        // Cleared before the capture. A request that arrives during the send below sets it again
        // and so is not lost.
        m_pushAgain = false;
        const std::optional<Envelope> envelope
            = capture(m_services.directory, m_services.defaults, m_services.clock.now());
        // Tested on each pass, so a reset() during a send stops the repeat. Settings alone are not
        // sent: an envelope without files would replace the server's copy of the library with an
        // empty one.
        if (!envelope || !m_mayPush || envelope->files.isEmpty())
            break;
        APIRequest request;
        request.method = HTTPMethod::Put;
        request.path = path();
        request.body = envelope->toJson();
        request.cancellation = cancellation;
        const APIResult<QByteArray> reply = co_await m_services.api.send(std::move(request));
        if (!self)
            co_return;
        if (reply)
            qCInfo(lcClientState) << "client-state pushed files=" << envelope->files.size()
                                  << "defaults=" << envelope->defaults.size();
        else
            qCCritical(lcClientState).noquote()
                << "client-state push failed:" << reply.error().errorDescription();
    } while (m_pushAgain && !TallowinKit::isCancelled(cancellation));
    // Must precede pushEnded, because a waiting flushPush() tests m_pushing again as soon as it is
    // woken.
    m_pushing = false;
    Q_EMIT pushEnded();
}

// Runs a timer beside the push. Whichever ends first decides: the timer cancels `limit` and wakes
// the waiter, or the finished push cancels `limit` and so stops the timer.
QCoro::Task<> ClientStateSync::flushPush(TallowinKit::Milliseconds timeout)
{
    QPointer<ClientStateSync> self = this;
    // The delayed push is dropped because this flush sends the same changes now.
    if (m_pushTask) {
        m_pushTask->cancel();
        m_pushTask.reset();
    }
    const TallowinKit::CancellationToken limit = TallowinKit::Cancellation::create();
    // Everything is passed as a parameter, since a coroutine keeps its parameters but not the
    // captures of a lambda that is gone.
    const auto giveUp = [](QPointer<ClientStateSync> sync, TallowinKit::Sleeper &sleeper,
                           TallowinKit::Milliseconds after,
                           TallowinKit::CancellationToken token) -> QCoro::Task<> {
        const bool elapsed = co_await sleeper.sleep(after, token);
        if (!elapsed || !sync)
            co_return;
        // Cancelled before the signal; otherwise the woken loop would find the limit still open
        // and wait again.
        token->cancel();
        Q_EMIT sync->pushEnded();
    };
    giveUp(self, m_services.sleeper, timeout, limit);
    if (m_pushing) {
        // The running push repeats once with the latest state; wait for it, within the limit.
        m_pushAgain = true;
        // A loop, because pushEnded is also emitted when another flush gives up, while the push
        // itself is still running.
        while (self && self->m_pushing && !limit->isCancelled())
            co_await qCoro(self.data(), &ClientStateSync::pushEnded);
    } else {
        // The limit travels with the request as its cancellation token, so the timeout applies to
        // the send itself.
        co_await push(limit);
    }
    if (!limit->isCancelled())
        limit->cancel(); // ends the timer
}

// A wait that has not fired is dropped, so changes made for one user are not pushed later for the
// next.
void ClientStateSync::reset()
{
    if (m_pushTask) {
        m_pushTask->cancel();
        m_pushTask.reset();
    }
    setOutcome(HydrationOutcome::NotAttempted);
    m_mayPush = false;
}
