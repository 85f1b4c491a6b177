/*
 * Runs the loopback server that takes files from pages and has them published into a room, and
 * keeps its address and token in files of its folder. start() leads to serverDidBecomeReady(),
 * which stores the address, writes it out and sees to the token. A post reaches handleIntake()
 * already decoded, is checked against the token and goes to the injector; a browser is then
 * redirected to savedPage() through a receipt held in memory. stop() drops the address and the
 * injector but leaves the token.
 */
#include "diagnostics/loopback/local_artifact_intake.h"

#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/owner_only_file.h"
#include "diagnostics/loopback/intake_route.h"
#include "foundation/snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>

namespace {

// A new random UUID in canonical upper-case form.
QString freshIntakeUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isIntakeUUIDText(const QString &text)
{
    // 36 is the length without braces, 32 digits and 4 hyphens; fromString() also takes the braced
    // form, which the length shuts out. Malformed text gives a null UUID and is refused too.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

} // namespace

LocalArtifactIntake::LocalArtifactIntake(QString folder, TallowinKit::Clock &clock,
                                         TallowinKit::Sleeper &sleeper,
                                         DebugHTTPServer::Options ports, QObject *parent)
    : LocalIntakeHandling(parent)
    , m_folder(std::move(folder))
    , m_server(clock, sleeper, ports)
{ }

QString LocalArtifactIntake::tokenFilePath() const
{
    return QDir(m_folder).filePath(tokenFileName);
}

QString LocalArtifactIntake::urlFilePath() const
{
    return QDir(m_folder).filePath(urlFileName);
}

void LocalArtifactIntake::start()
{
    // A second call while binding or already bound does nothing. After a failed bind both are
    // clear, so start() can be tried again.
    if (m_serverURL || m_binding)
        return;
    // Set before the server starts, because the callback clears it; set afterwards, it would stay
    // true if the callback had already run.
    m_binding = true;
    m_server.setArtifactsRoute(std::make_shared<IntakeRoute>(this));
    QPointer<LocalArtifactIntake> self(this);
    m_server.start([self](const std::optional<QUrl> &url) {
        if (self)
            self->serverDidBecomeReady(url);
    });
}

void LocalArtifactIntake::serverDidBecomeReady(const std::optional<QUrl> &url)
{
    m_binding = false;
    std::optional<QUrl> normalized;
    if (url) {
        QString text = url->toString();
        while (text.endsWith(u'/'))
            text.chop(1);
        while (text.startsWith(u'/'))
            text.remove(0, 1);
        normalized = QUrl(text);
    }
    setServerURL(normalized);
    if (normalized) {
        // Plain and replaced whole; agents read it as it is, so no line end.
        QDir().mkpath(m_folder);
        QFile file(urlFilePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(normalized->toString().toUtf8());
        // Called for its effect: the first call loads the token or creates its file, before the
        // subscriber below hears of the address.
        token();
    }
    if (m_urlSubscriber)
        (*m_urlSubscriber)(normalized);
}

void LocalArtifactIntake::setServerURL(const std::optional<QUrl> &url)
{
    if (m_serverURL == url)
        return;
    m_serverURL = url;
    Q_EMIT serverURLChanged();
}

void LocalArtifactIntake::stop()
{
    m_server.stop();
    m_injector = nullptr;
    setServerURL(std::nullopt);
    m_binding = false;
    // The address file goes with the server, but the token file stays, so pages that carry the
    // token still match after a restart.
    QFile::remove(urlFilePath());
}

void LocalArtifactIntake::subscribeURL(std::optional<URLSubscriber> subscriber)
{
    m_urlSubscriber = std::move(subscriber);
    // A late subscriber gets the current address at once. Passing none ends the subscription.
    if (m_urlSubscriber && m_serverURL)
        (*m_urlSubscriber)(m_serverURL);
}

QString LocalArtifactIntake::token()
{
    if (!m_token)
        m_token = loadOrCreateToken();
    return *m_token;
}

QString LocalArtifactIntake::loadOrCreateToken()
{
    if (const std::optional<QByteArray> bytes
        = SnapshotFile::readRegularFile(tokenFilePath(), 4096)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() is lazy: the conversion to QString does the decoding, so hasError() has a
        // meaning only after this line.
        const QString text = utf8.decode(*bytes);
        const QString trimmed = text.trimmed();
        // Kept as written, whatever its letter case: pages built earlier carry it so.
        if (!utf8.hasError() && isIntakeUUIDText(trimmed))
            return trimmed;
    }
    const QString fresh = freshIntakeUUID();
    storeToken(fresh);
    return fresh;
}

void LocalArtifactIntake::storeToken(const QString &token) const
{
    QDir().mkpath(m_folder);
    writeOwnerOnlyFile(token, tokenFilePath());
}

void LocalArtifactIntake::regenerateToken()
{
    // From here on the old token is refused, as handleIntake() compares with this copy in memory.
    m_token = freshIntakeUUID();
    storeToken(*m_token);
    Q_EMIT tokenChanged();
}

QString LocalArtifactIntake::addReceipt(const QString &roomName, const QString &filename)
{
    const QString id = freshIntakeUUID();
    m_receipts.append({id, roomName, filename});
    // The oldest receipts go first; savedPage() answers 404 for a dropped one.
    while (m_receipts.size() > maxReceipts)
        m_receipts.removeFirst();
    return id;
}

QCoro::Task<LocalIntakeResponse> LocalArtifactIntake::handleIntake(IntakeDecoding decoding,
                                                                   bool wantsJSON)
{
    // A refusal from decoding comes before the token test, so a post with a bad file name and no
    // token gets 400, not 403.
    if (const auto *error = std::get_if<IntakeError>(&decoding))
        co_return intakeErrorResponse(*error, wantsJSON);
    IntakeRequest request = std::get<IntakeRequest>(std::move(decoding));
    if (!constantTimeEquals(token(), request.token))
        co_return intakeErrorResponse(
            {QStringLiteral("403 Forbidden"), QStringLiteral("Invalid or missing intake token.")},
            wantsJSON);
    const IntakeError notSignedIn {QStringLiteral("503 Service Unavailable"),
                                   QStringLiteral("Dizuri is not signed in to a workspace yet.")};
    if (!m_injector)
        co_return intakeErrorResponse(notSignedIn, wantsJSON);

    // This object may be deleted while the publishing is awaited, and the request is moved away,
    // so the weak pointer and the file name are taken first. After the await, members may be used
    // only once self has been tested; the JSON answer reads nothing but locals and needs no test.
    QPointer<LocalArtifactIntake> self(this);
    const QString filename = request.filename;
    const IntakePublishing published = co_await m_injector->publishIntake(std::move(request));
    if (const auto *error = std::get_if<IntakeError>(&published))
        co_return intakeErrorResponse(*error, wantsJSON);
    const IntakePublishOutcome &outcome = std::get<IntakePublishOutcome>(published);
    if (wantsJSON)
        co_return intakeJSONResponse(
            QStringLiteral("200 OK"),
            QJsonObject {{QStringLiteral("event_id"), outcome.eventId},
                         {QStringLiteral("object_id"), outcome.objectId},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("room"),
                          QJsonObject {{QStringLiteral("id"), outcome.roomId},
                                       {QStringLiteral("name"), outcome.roomName}}}});
    // Published, but the intake went away meanwhile: no receipt to point the browser at.
    if (!self)
        co_return intakeErrorResponse(notSignedIn, wantsJSON);
    const QString receipt = addReceipt(outcome.roomName, filename);
    // 303 makes the browser fetch the page with GET, so reloading it does not post the file again.
    // The receipt is a UUID and needs no escaping in the query.
    co_return LocalIntakeResponse {
        QStringLiteral("303 See Other"),
        QStringLiteral("text/plain"),
        {},
        {{QStringLiteral("Location"), QStringLiteral("/artifacts/saved?receipt=") + receipt}}};
}

QCoro::Task<LocalIntakeResponse> LocalArtifactIntake::savedPage(QString receiptId)
{
    // A receipt is not used up by showing it, so the page can be reloaded for as long as the
    // receipt is kept.
    for (const Receipt &receipt : std::as_const(m_receipts)) {
        if (receipt.id == receiptId)
            co_return LocalIntakeResponse {
                QStringLiteral("200 OK"),
                QStringLiteral("text/html; charset=utf-8"),
                savedPageHTML(receipt.roomName, receipt.filename).toUtf8(),
                {}};
    }
    co_return intakeTextResponse(QStringLiteral("404 Not Found"), QStringLiteral("not found"));
}
