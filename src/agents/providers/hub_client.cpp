/*
 * Lists a model repository on the hub and downloads the files that match given patterns into the
 * local cache. HubClient::snapshot drives the work: it awaits list(), checks and filters the
 * names, then fetches the files one after another. Both list() and fetch() go through get(), which
 * passes body chunks to a reader and describes the ending in a Transfer, and failureOf turns that
 * into an error. A file appears under its final name only once it is complete, so a repeated
 * snapshot can keep the files that earlier runs finished.
 */
#include "agents/providers/hub_client.h"

#include "foundation/application_info.h"
#include "tallowin_kit/json_reading.h"
#include "tallowin_kit/network_reply.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSaveFile>

#include <algorithm>

namespace {

using TallowinKit::CancellationToken;

// How one GET ended.
struct Transfer
{
    // Stays 0 when no HTTP status ever arrived, which failureOf treats as an unreachable hub.
    int status = 0;
    bool cancelled = false;
    bool timedOut = false;
    bool refusedByReader = false;
    std::optional<QNetworkReply::NetworkError> failure;
};

// Takes each chunk of a successful body; false stops the transfer.
using ChunkReader = std::function<bool(const QByteArray &chunk)>;

// Runs one GET and feeds its body to `read` while it arrives, so a large file is never held in
// memory as a whole. The arguments are taken by value because they are used across the suspension.
QCoro::Task<Transfer> get(QNetworkAccessManager *network, ProviderTime time, QUrl url,
                          ChunkReader read, CancellationToken cancel)
{
    Transfer transfer;
    // A token that is already cancelled sends no request.
    if (TallowinKit::isCancelled(cancel)) {
        transfer.cancelled = true;
        co_return transfer;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(0); // the idle watch times the request
    QNetworkReply *reply = network->get(request);
    const TallowinKit::OwnedNetworkReply owned(reply);
    const QPointer<QNetworkReply> guard(reply);
    // Shared with the signal handlers, which set the time of the last activity whenever headers or
    // data arrive. The limit is thus on silence, not on total duration, and a long download that
    // keeps moving is not cut off.
    auto watch = std::make_shared<ProviderHttp::IdleWatch>();
    watch->lastActivity = time.clock.monotonicNow();
    auto refused = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [watch, time] { watch->lastActivity = time.clock.monotonicNow(); });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, watch, time, read, refused] {
        watch->lastActivity = time.clock.monotonicNow();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Drained even when the chunk is not wanted, so the body of an error answer is read and
        // dropped and never reaches the reader or the target file.
        const QByteArray chunk = reply->readAll();
        if (*refused || status < 200 || status > 299)
            return;
        // The flag is set before abort(), because abort() can emit signals at once and the handler
        // must already see that the reader has stopped.
        if (!read(chunk)) {
            *refused = true;
            reply->abort();
        }
    });
    transfer.cancelled
        = co_await ProviderHttp::awaitFinished(time, HubClient::idleTimeout, guard, watch, cancel);
    // The reply can be destroyed while this coroutine is suspended, so the guard has to be tested
    // before `reply` is used again.
    if (!guard) {
        // Deleted with the client's network manager: nothing more to read.
        transfer.cancelled = true;
        co_return transfer;
    }
    transfer.timedOut = watch->timedOut;
    transfer.refusedByReader = *refused;
    transfer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also reports statuses such as 404 as reply errors. Only transport failures are kept here,
    // so that failureOf can still name the status.
    if (reply->error() != QNetworkReply::NoError
        && TallowinKit::endedInTransportFailure(reply->error()))
        transfer.failure = reply->error();
    co_return transfer;
}

// The failure a transfer ended with, if any; `what` names the file or the listing.
std::optional<EmbeddedModelError> failureOf(const Transfer &transfer, const QString &what)
{
    using Kind = EmbeddedModelError::Kind;
    // The order matters, since one transfer can carry several marks. Cancellation and timeout come
    // first, and a reader's refusal comes before the transport failure because the abort it causes
    // may leave an error on the reply as well.
    if (transfer.cancelled)
        return EmbeddedModelError::cancelledError();
    if (transfer.timedOut)
        return EmbeddedModelError {Kind::Network, QStringLiteral("The hub stopped answering.")};
    if (transfer.refusedByReader)
        return std::nullopt; // the reader has its own error
    if (transfer.failure || transfer.status == 0)
        return EmbeddedModelError {Kind::Network, QStringLiteral("Could not reach the hub.")};
    if (transfer.status < 200 || transfer.status > 299)
        return EmbeddedModelError {
            Kind::Hub,
            QStringLiteral("The hub answered %1 for %2.").arg(transfer.status).arg(what)};
    return std::nullopt;
}

// Each segment percent-encoded, the slashes kept.
QString encodedPath(const QString &path)
{
    // Encoding the path as one piece would turn its slashes into %2F. By segment, "sub dir/a.json"
    // becomes "sub%20dir/a.json".
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/')))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

// The hub's root with an already encoded path appended below its own path.
QUrl below(const QUrl &root, const QString &encoded)
{
    QUrl url = root;
    // Keeps a path the hub's root may have: "/mirror" and "api/x" give "/mirror/api/x". The root's
    // path is taken in encoded form to match the part added to it.
    QString path = root.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Tolerant mode reads "%20" as an encoded space. The default mode takes the text as decoded
    // and would encode the percent sign a second time.
    url.setPath(path + encoded, QUrl::TolerantMode);
    return url;
}

} // namespace

QString EmbeddedModelError::message() const
{
    switch (kind) {
    case Kind::InvalidRepository:
        return QStringLiteral("\u201C%1\u201D is not a model repository.").arg(detail);
    case Kind::UnsafeFileName:
        return QStringLiteral("The repository lists a file outside its folder: %1").arg(detail);
    case Kind::MissingChatTemplate:
        return QStringLiteral("The model's tokenizer has no chat template.");
    case Kind::MissingFile:
        return QStringLiteral("The model has no %1.").arg(detail);
    case Kind::Cancelled:
        return QStringLiteral("The download was cancelled.");
    // These four kinds carry a finished sentence in `detail`; the kinds above keep just a name
    // there or need no detail.
    case Kind::Network:
    case Kind::Hub:
    case Kind::FileSystem:
    case Kind::InvalidConfiguration:
        return detail;
    }
    return detail;
}

QUrl HubClient::hubURL(const ApplicationInfo &info)
{
    return QUrl(info.trimmedValue(ApplicationInfo::modelHubURLKey).value_or(defaultHubURL));
}

HubClient::HubClient(ProviderTime time, QUrl hubURL, HubCache cache)
    : m_time(time)
    , m_hubURL(std::move(hubURL))
    , m_cache(std::move(cache))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The manager takes ownership of the jar and starts with no cookies.
    m_network->setCookieJar(new QNetworkCookieJar(m_network.get()));
    m_network->setCache(nullptr);
}

HubClient::~HubClient()
{
    // Runs in the destructor body, while m_network and the other members still exist.
    endRequests();
}

void HubClient::endRequests()
{
    TallowinKit::endWaitingReplies(*m_network);
}

// The star also crosses slashes, so "*.json" matches "sub/a.json".
bool HubClient::matchesPattern(const QString &name, const QString &pattern)
{
    // Glob with "*" only, matched greedily from the left; enough for suffix and exact patterns.
    const QStringList pieces = pattern.split(QLatin1Char('*'));
    if (pieces.size() == 1)
        return name == pattern;
    // The length test stops prefix and suffix from sharing characters: "ab*b" must not match "ab",
    // where 2 is less than 2 + 1.
    if (!name.startsWith(pieces.first()) || !name.endsWith(pieces.last())
        || name.size() < pieces.first().size() + pieces.last().size())
        return false;
    // Middle pieces must be found in order between prefix and suffix. For "a*b*c" and "aXbYc" the
    // search starts at 1 and must end by 4; "b" is found at 2, so `at` becomes 3 and the name
    // matches.
    qsizetype at = pieces.first().size();
    const qsizetype end = name.size() - pieces.last().size();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        const qsizetype found = name.indexOf(pieces.at(i), at);
        if (found < 0 || found + pieces.at(i).size() > end)
            return false;
        at = found + pieces.at(i).size();
    }
    return true;
}

QCoro::Task<ModelResult<QList<HubClient::Listed>>>
HubClient::list(HubRepositoryId repository, QString revision, InferenceProvider::Cancel cancel)
{
    QUrl url = below(m_hubURL,
                     QStringLiteral("api/models/%1/%2/revision/%3")
                         .arg(repository.nameSpace, repository.name, encodedPath(revision)));
    // Asks the hub to include file sizes, which snapshot() uses for progress and for recognising
    // finished files.
    url.setQuery(QStringLiteral("blobs=true"));
    auto body = std::make_shared<QByteArray>();
    const ChunkReader collect = [body](const QByteArray &chunk) {
        *body += chunk;
        // Stops a listing that grows beyond the limit. The stop shows up as refusedByReader and is
        // reported below as an unreadable answer.
        return body->size() <= TallowinKit::InputLimits::maxBodyBytes;
    };
    const Transfer transfer = co_await get(m_network.get(), m_time, url, collect, cancel);
    const QString what = QStringLiteral("the file list of ") + repository.text();
    if (std::optional<EmbeddedModelError> failed = failureOf(transfer, what))
        co_return *failed;
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    const QJsonValue siblings = document.object().value(QStringLiteral("siblings"));
    if (transfer.refusedByReader || !document.isObject() || !siblings.isArray())
        co_return EmbeddedModelError {
            EmbeddedModelError::Kind::Hub,
            QStringLiteral("The hub's answer for %1 could not be read.").arg(what)};
    QList<Listed> files;
    for (const QJsonValue &sibling : siblings.toArray()) {
        const QJsonValue name = sibling.toObject().value(QStringLiteral("rfilename"));
        // An entry without a string name is left out, and the rest of the listing stays usable.
        if (!name.isString())
            continue;
        const QJsonValue size = sibling.toObject().value(QStringLiteral("size"));
        // A size no 64-bit integer holds (the hub is outside input) is an unknown size.
        std::optional<qint64> bytes = TallowinKit::StrictObject::integerOf(size);
        if (bytes && *bytes < 0)
            bytes.reset();
        files.append({name.toString(), bytes});
    }
    co_return files;
}

// Writes one file through a QSaveFile: the bytes go to a temporary file, and commit() puts it in
// place of the target. Until then a file already at the target is untouched. Nullopt means
// success.
QCoro::Task<std::optional<EmbeddedModelError>> HubClient::fetch(QUrl url, QString target,
                                                                Hook<void(qint64)> received,
                                                                InferenceProvider::Cancel cancel)
{
    using Kind = EmbeddedModelError::Kind;
    // Listed names may contain subfolders, so the parent of each target is created, not just the
    // snapshot folder.
    if (!QDir().mkpath(QFileInfo(target).path()))
        co_return EmbeddedModelError {
            Kind::FileSystem, QStringLiteral("Could not create the folder of %1.").arg(target)};
    auto file = std::make_shared<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly))
        co_return EmbeddedModelError {Kind::FileSystem,
                                      QStringLiteral("Could not write %1.").arg(target)};
    const ChunkReader write = [file, received](const QByteArray &chunk) {
        // A short write, such as on a full disk, stops the transfer. Bytes are reported only after
        // they were written.
        if (file->write(chunk) != chunk.size())
            return false;
        received(chunk.size());
        return true;
    };
    const Transfer transfer = co_await get(m_network.get(), m_time, url, write, cancel);
    std::optional<EmbeddedModelError> failed = failureOf(transfer, QFileInfo(target).fileName());
    // failureOf leaves a refusal to its caller; here it can only come from the failed write above.
    if (!failed && transfer.refusedByReader)
        failed = EmbeddedModelError {Kind::FileSystem,
                                     QStringLiteral("Could not write %1.").arg(target)};
    if (failed) {
        file->cancelWriting();
        file->commit(); // discards the temporary file
        co_return failed;
    }
    // Writing can still fail at this last step, so the file counts as downloaded only after
    // commit() succeeds.
    if (!file->commit())
        co_return EmbeddedModelError {Kind::FileSystem,
                                      QStringLiteral("Could not write %1.").arg(target)};
    co_return std::nullopt;
}

QCoro::Task<ModelResult<QString>> HubClient::snapshot(HubRepositoryId repository, QString revision,
                                                      QStringList patterns,
                                                      Hook<void(double)> progress,
                                                      InferenceProvider::Cancel cancel)
{
    ModelResult<QList<Listed>> listed = co_await list(repository, revision, cancel);
    if (!listed.ok())
        co_return listed.error();
    QList<Listed> wanted;
    // Every listed name is checked, even one that no pattern wants, so a single unsafe name fails
    // the snapshot before anything is written.
    for (const Listed &file : listed.value()) {
        if (!isSafeHubFileName(file.name))
            co_return EmbeddedModelError {EmbeddedModelError::Kind::UnsafeFileName, file.name};
        // Asking whether any pattern matches adds a file once, even when several patterns fit it.
        if (std::any_of(patterns.begin(), patterns.end(), [&file](const QString &pattern) {
                return matchesPattern(file.name, pattern);
            }))
            wanted.append(file);
    }
    if (TallowinKit::isCancelled(cancel))
        co_return EmbeddedModelError::cancelledError();

    // Progress by bytes where the listing gives sizes; a file of unknown size counts as one byte.
    const auto weight
        = [](const Listed &file) { return std::max<qint64>(file.size.value_or(1), 1); };
    // Files of 300 and 100 bytes and one of unknown size give a total of 401. An empty file also
    // weighs 1.
    qint64 total = 0;
    for (const Listed &file : wanted)
        total += weight(file);
    auto done = std::make_shared<qint64>(0);
    const auto report = [progress, done, total] {
        // With nothing to download the total is 0, and progress is 1 instead of a division by
        // zero.
        progress(total > 0 ? std::min(1.0, double(*done) / double(total)) : 1.0);
    };
    report();
    const QString folder = m_cache.snapshotFolder(repository, revision);
    for (const Listed &file : wanted) {
        const QString target = folder + QLatin1Char('/') + file.name;
        const QFileInfo existing(target);
        // A file already there is kept when its size equals the listed one; if the listing gives
        // no size, its presence is enough. Its weight still counts, so progress reaches 1.
        if (existing.isFile() && (!file.size || existing.size() == *file.size)) {
            *done += weight(file);
            report();
            continue;
        }
        const qint64 before = *done;
        const QUrl url = below(m_hubURL,
                               QStringLiteral("%1/%2/resolve/%3/%4")
                                   .arg(repository.nameSpace, repository.name,
                                        encodedPath(revision), encodedPath(file.name)));
        // Capped at this file's share: with 300 done before a 100-byte file, two chunks of 60 give
        // 360 and then 400, not 420. A file of unknown size adds nothing until it is complete.
        const Hook<void(qint64)> received = [done, report, before, file, weight](qint64 bytes) {
            *done = std::min(*done + (file.size ? bytes : 0), before + weight(file));
            report();
        };
        // One file at a time, and the first failure ends the snapshot. Files already committed
        // stay on disk for the next attempt.
        std::optional<EmbeddedModelError> failed = co_await fetch(url, target, received, cancel);
        if (failed)
            co_return *failed;
        // Catches a cancel that arrives after the last byte, when fetch() itself still reports
        // success.
        if (TallowinKit::isCancelled(cancel))
            co_return EmbeddedModelError::cancelledError();
        *done = before + weight(file);
        report();
    }
    progress(1.0);
    co_return folder;
}
