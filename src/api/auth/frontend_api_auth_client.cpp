/*
 * Runs sign-in, sign-up and session handling against the hosted sign-in service over HTTP. Public
 * steps build a path and a form, signInCall() or signUpCall() sends them through call(), and
 * applyClient() then takes the user and session out of the reply before an event is emitted.
 * Browser steps and e-mail links pause until handleRedirect() receives the link that comes back.
 * The client token, user, session and cached session token are shared by all steps. Since the
 * object can be destroyed while a coroutine waits, coroutines check a QPointer to it before they
 * touch members again.
 */
#include "frontend_api_auth_client.h"

#include "api/api_logging.h"
#include "api/credentials/keyring.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/url_encoding.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

using TallowinKit::abortReplyAfter;
using TallowinKit::OwnedNetworkReply;

using HostedAuth::AuthError;
using TallowinKit::Cancellation;
using TallowinKit::CancellationToken;

namespace {

const QString unreachableText
    = QStringLiteral("Couldn't reach the sign-in service. Check your connection and try again.");
const QString unreadableText
    = QStringLiteral("The sign-in service sent an answer this app can't read.");
const QString clientTokenLabel = QStringLiteral("Tallowin sign-in client");

// Only web pages go to the browser: https, or http on this computer (the local stand-in).
bool isWebPage(const QUrl &url)
{
    // Rejects relative and host-less addresses first, so the checks below have a host to judge.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress address(url.host());
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost")
            || (!address.isNull() && address.isLoopback()));
}

QString sessionPath(const QString &sessionId, const QString &action)
{
    return QStringLiteral("/v1/client/sessions/") + TallowinKit::pathSegment(sessionId)
        + QLatin1Char('/') + action;
}

} // namespace

// m_origin is computed from m_configuration, not from the moved-from parameter, so m_configuration
// has to be declared before m_origin in the class: members are initialised in the order of
// declaration.
FrontendApiAuthClient::FrontendApiAuthClient(Configuration configuration,
                                             QNetworkAccessManager &network, const Keyring &keyring,
                                             TallowinKit::Clock &clock,
                                             TallowinKit::Sleeper &sleeper,
                                             BrowserOpener openBrowser, QObject *parent)
    : HostedAuthClient(parent)
    , m_configuration(std::move(configuration))
    , m_origin(FrontendApi::originFromPublishableKey(m_configuration.publishableKey))
    , m_network(network)
    , m_keyring(keyring)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_openBrowser(std::move(openBrowser))
{
    // The object stays usable without an origin: load() returns at once and call() answers with a
    // local error instead of sending anything.
    if (!m_origin)
        qCWarning(lcApi) << "[auth] the publishable key does not name a sign-in service";
}

FrontendApiAuthClient::~FrontendApiAuthClient()
{
    // Ends the sleep in which a running browser step waits; otherwise its coroutine could stay
    // suspended until browserWaitLimit has passed.
    if (m_browserWait)
        m_browserWait->stop->cancel();
}

QString FrontendApiAuthClient::signUpPath(const QString &id, const QString &action)
{
    return QStringLiteral("/v1/client/sign_ups/") + TallowinKit::pathSegment(id) + QLatin1Char('/')
        + action;
}

// Without an action the path names the sign-in itself, which runBrowserStep() uses to reload it.
// With one it names a step below it, such as "/v1/client/sign_ins/abc/attempt_first_factor" for
// the id "abc".
QString FrontendApiAuthClient::signInPath(const QString &id, const QString &action)
{
    QString path = QStringLiteral("/v1/client/sign_ins/") + TallowinKit::pathSegment(id);
    if (!action.isEmpty())
        path += QLatin1Char('/') + action;
    return path;
}

// Can be called repeatedly: a call during or after a successful load does nothing, while one after
// a failed load tries again, because doLoad() then clears m_loading and leaves m_loaded false.
void FrontendApiAuthClient::load()
{
    if (!m_origin || m_loaded || m_loading)
        return;
    doLoad();
}

QCoro::Task<> FrontendApiAuthClient::doLoad()
{
    // Becomes null when the client is destroyed during a co_await. It is a local of the coroutine
    // frame, so it can be tested even when the members are gone.
    QPointer<FrontendApiAuthClient> self = this;
    m_loading = true;
    // The keyring is read only while no token is in memory, so a retried load keeps a newer token
    // that an earlier reply brought. If none is stored, the requests go out without an
    // Authorization header.
    if (m_clientToken.isEmpty()) {
        const KeyringLookup stored
            = m_keyring.find(m_configuration.keychainService, clientTokenAccount);
        if (stored.data)
            m_clientToken = QString::fromUtf8(*stored.data);
    }
    const Reply environment = co_await call("GET", QStringLiteral("/v1/environment"));
    if (!self)
        co_return;
    // The settings come first and are required: if they fail, the client is not requested and
    // loadedChanged is not emitted.
    if (environment.error) {
        qCWarning(lcApi) << "[auth] loading the instance settings failed:"
                         << environment.error->description();
        m_loading = false;
        co_return;
    }
    m_settings = FrontendApi::instanceSettings(environment.body);
    Q_EMIT instanceSettingsChanged();

    Reply client = co_await call("GET", QStringLiteral("/v1/client"));
    if (!self)
        co_return;
    if (!client.error && !client.body.value(QLatin1String("response")).isObject()) {
        // No client behind the stored token (or none stored): start one.
        client = co_await call("POST", QStringLiteral("/v1/client"));
        if (!self)
            co_return;
    }
    // Cleared before the error check, so that a failed client request leaves load() free to run
    // again.
    m_loading = false;
    if (client.error) {
        qCWarning(lcApi) << "[auth] loading the client failed:" << client.error->description();
        co_return;
    }
    // The user and session are applied before loadedChanged is emitted, so its listeners already
    // find them in place.
    applyClient(client.body.value(QLatin1String("response")));
    setLoaded(true);
}

void FrontendApiAuthClient::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}

// Builds the request that call() sends. It dereferences m_origin without a check, so the caller
// must have made sure that there is one.
QNetworkRequest
FrontendApiAuthClient::decorated(const QString &path,
                                 const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = m_origin->resolved(QUrl(path));
    QString queryText = QStringLiteral("_is_native=1");
    // The query is assembled as text so that each name and value passes through percentEncoded().
    // A nonce "a" gives "_is_native=1&rotating_token_nonce=a".
    for (const auto &[name, value] : query)
        queryText += QLatin1Char('&') + TallowinKit::percentEncoded(name) + QLatin1Char('=')
            + TallowinKit::percentEncoded(value);
    url.setQuery(queryText);
    QNetworkRequest request(url);
    // Replies are neither taken from a network cache nor stored in one, so each call asks the
    // service for the current state.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    TallowinKit::refuseRedirects(request);
    request.setTransferTimeout(0); // the injected sleeper times the request
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // The token is sent bare, with no scheme word in front, just as takeClientToken() reads it
    // from a reply.
    if (!m_clientToken.isEmpty())
        request.setRawHeader("Authorization", m_clientToken.toUtf8());
    return request;
}

// The service can hand out a new client token in the Authorization header of a reply. Empty and
// unchanged values are skipped, so the keyring is written only when the token differs from the one
// in use.
void FrontendApiAuthClient::takeClientToken(const QNetworkReply &reply)
{
    const QString token = QString::fromUtf8(reply.rawHeader("Authorization")).trimmed();
    if (token.isEmpty() || token == m_clientToken)
        return;
    // Memory is updated before the keyring. If storing fails, this run goes on with the new token
    // and only a later start misses it.
    m_clientToken = token;
    const QByteArray data = token.toUtf8();
    // Updating comes first because an entry usually exists after the first run; the entry is added
    // only when the keyring reports that there is none.
    qint32 status = m_keyring.update(m_configuration.keychainService, clientTokenAccount, data);
    if (status == KeyringStatus::itemNotFound)
        status = m_keyring.add(m_configuration.keychainService, clientTokenAccount,
                               clientTokenLabel, data);
    if (status != KeyringStatus::success)
        qCWarning(lcApi) << "[auth] the sign-in client could not be kept in the keyring, status"
                         << status;
}

// The single way to the service: it sends a request, waits for its end or the timeout, and returns
// either a JSON object or an AuthError, never both. The form is sent only for methods other than
// GET; a GET carries its values in the query. Anything that fails before the request is sent comes
// back as a local error.
QCoro::Task<FrontendApiAuthClient::Reply>
FrontendApiAuthClient::call(QByteArray method, QString path, Form form,
                            QList<std::pair<QString, QString>> query)
{
    // Has to precede decorated(), which relies on m_origin.
    if (!m_origin)
        co_return Reply {{},
                         AuthError::local(QStringLiteral("Sign-in isn't set up in this build."))};
    // An empty id leaves a gap in the path, so such steps are meant to end here with a readable
    // text and without a request.
    if (!TallowinKit::isRoutablePath(path))
        co_return Reply {{},
                         AuthError::local(QStringLiteral("That sign-in step is missing its id."))};
    QPointer<FrontendApiAuthClient> self = this;
    const QNetworkRequest request = decorated(path, query);
    OwnedNetworkReply reply(method == "GET" ? m_network.get(request)
                                            : m_network.sendCustomRequest(
                                                request, method, FrontendApi::formEncoded(form)));
    // The timer gets this guard rather than the raw reply, since the guard turns null when the
    // reply is deleted.
    QPointer<QNetworkReply> guard(reply.get());
    const std::shared_ptr<TallowinKit::CollectedBody> collected
        = TallowinKit::collectBody(reply.get());
    // Shared with the timer, so the flag exists as long as either side holds it. It is what tells
    // a timeout from other aborted replies further down.
    auto timedOut = std::make_shared<bool>(false);
    CancellationToken stopTimer = Cancellation::create();
    abortReplyAfter(m_sleeper, requestTimeout, stopTimer, guard, timedOut);
    TallowinKit::ReplyEnd end(reply.get());
    const bool finished = co_await end;
    // The reply has ended, so the timer is stopped before anything else, even when the client is
    // gone.
    stopTimer->cancel();
    // Stands before the first use of a member after the wait. A wait that did not finish is
    // reported as cancelled, not as a connection problem.
    if (!self || !finished)
        co_return Reply {{}, AuthError::cancelled()};
    // Checked before the transport errors, so an oversized reply is reported as unreadable and not
    // as an unreachable service.
    if (collected->tooLarge) {
        qCWarning(lcApi) << "[auth]" << method << path << "failed: the reply passed"
                         << TallowinKit::InputLimits::maxBodyBytes << "bytes";
        co_return Reply {{}, AuthError::transport(unreadableText)};
    }

    // A reply timed out or cut short after its head failed on the way, whatever status the
    // head carried: it is never read as the service's answer.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut
        || TallowinKit::endedInTransportFailure(TallowinKit::endingError(reply.get(), *collected))
        || !status.isValid()) {
        qCWarning(lcApi) << "[auth]" << method << path << "failed:"
                         << (*timedOut ? QStringLiteral("timed out") : reply->errorString());
        co_return Reply {{}, AuthError::transport(unreachableText)};
    }
    // Runs before the status is judged, so a token that arrives with a refusal is kept too.
    // Replies that failed on the way have returned already and cannot change it.
    takeClientToken(*reply);
    const QByteArray body = std::move(collected->bytes);
    const int code = status.toInt();
    // Only 200 to 299 counts as success. A 304 or a 422 becomes a service error built from the
    // status and body.
    if (code < 200 || code > 299) {
        AuthError refusal = FrontendApi::serviceError(code, body);
        qCInfo(lcApi) << "[auth]" << method << path << "refused:" << code << refusal.code();
        co_return Reply {{}, std::move(refusal)};
    }
    // A success needs a JSON object as its body. An empty body, an array or broken JSON is
    // reported as unreadable, even with status 200.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        co_return Reply {{}, AuthError::transport(unreadableText)};
    co_return Reply {document.object(), std::nullopt};
}

// Brings the local user and session in line with a client record from a reply. A missing or null
// value, or one that clientRecord() cannot read, leaves the state alone, so callers can pass the
// "client" member without checking it.
void FrontendApiAuthClient::applyClient(const QJsonValue &client)
{
    if (!client.isObject())
        return;
    const std::optional<FrontendApi::ClientRecord> record
        = FrontendApi::clientRecord(client.toObject());
    if (!record)
        return;
    // The old values are kept for comparison, so that signals go out only for real changes and
    // only after the user, session and token agree with each other.
    const std::optional<User> userBefore = m_user;
    const std::optional<QString> sessionBefore = m_sessionId;
    m_user = record->user;
    m_sessionId = record->activeSessionId;
    // A cached token belongs to one session. It is dropped when that session ended or another
    // became active, so sessionToken() cannot hand it out for the wrong one.
    if (m_token && (!m_sessionId || m_token->sessionId != *m_sessionId))
        m_token.reset();
    if (userBefore != m_user)
        Q_EMIT currentUserChanged();
    // At most one event is emitted. Losing the user counts as SignedOut even though the session
    // usually changes as well; a first sign-in, from no session to one, is a SessionChanged.
    if (userBefore && !m_user)
        Q_EMIT authEvent(EventKind::SignedOut);
    else if (sessionBefore != m_sessionId)
        Q_EMIT authEvent(EventKind::SessionChanged);
}

// Shared by the sign-in steps: it sends the call, applies the client and reports the attempt. On
// an error it returns early, with no event and no change to user or session.
QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::signInCall(QByteArray method, QString path, Form form,
                                  QList<std::pair<QString, QString>> query)
{
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply
        = co_await call(std::move(method), std::move(path), std::move(form), std::move(query));
    if (!self)
        co_return AuthError::cancelled();
    if (reply.error)
        co_return *reply.error;
    // Applied before the event below, so a listener to SignInCompleted finds the new user and
    // session already set.
    applyClient(reply.body.value(QLatin1String("client")));
    SignIn attempt = FrontendApi::signIn(reply.body.value(QLatin1String("response")).toObject());
    // Any status other than Complete counts as needing another step; listeners have to look at the
    // attempt to learn which.
    Q_EMIT authEvent(attempt.status.kind == HostedAuth::SignInStatus::Kind::Complete
                         ? EventKind::SignInCompleted
                         : EventKind::SignInNeedsAnotherStep);
    co_return attempt;
}

// The sign-up counterpart of signInCall(), with the same order of client first and event second.
// It has no method or query parameter because its steps are all POST requests.
QCoro::Task<HostedAuthClient::Result<HostedAuth::SignUp>>
FrontendApiAuthClient::signUpCall(QString path, Form form)
{
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("POST", std::move(path), std::move(form));
    if (!self)
        co_return AuthError::cancelled();
    if (reply.error)
        co_return *reply.error;
    applyClient(reply.body.value(QLatin1String("client")));
    SignUp attempt = FrontendApi::signUp(reply.body.value(QLatin1String("response")).toObject());
    Q_EMIT authEvent(attempt.status.kind == HostedAuth::SignUpStatus::Kind::Complete
                         ? EventKind::SignUpCompleted
                         : EventKind::SignUpNeedsAnotherStep);
    co_return attempt;
}

// Fetches the settings again without touching the client or the loaded state. On failure the
// previous settings stay in force and false is returned.
QCoro::Task<bool> FrontendApiAuthClient::refreshInstanceSettings()
{
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("GET", QStringLiteral("/v1/environment"));
    if (!self || reply.error)
        co_return false;
    m_settings = FrontendApi::instanceSettings(reply.body);
    Q_EMIT instanceSettingsChanged();
    co_return true;
}

std::optional<HostedAuth::SocialProvider>
FrontendApiAuthClient::socialProvider(const Strategy &strategy) const
{
    std::optional<QString> name;
    // Before the settings have loaded, the provider is looked up by its strategy alone. The loop
    // does not stop at a match, so the last connection with the strategy supplies the name.
    if (m_settings) {
        for (const HostedAuth::SocialConnection &connection : m_settings->socialConnections) {
            if (connection.strategy == strategy.wireValue())
                name = connection.name;
        }
    }
    return HostedAuth::socialProviderFor(strategy.wireValue(), name);
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::createSignIn(QString identifier)
{
    // A new attempt replaces a pending e-mail link, so a redirect that arrives later no longer
    // finishes the old sign-in.
    m_emailLinkSignIn.reset();
    // The task of signInCall() is returned directly. That works because signInCall() takes its
    // arguments by value, so its coroutine keeps no reference to this function's locals.
    return signInCall("POST", QStringLiteral("/v1/client/sign_ins"),
                      {{QStringLiteral("identifier"), identifier}});
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::attemptPassword(SignIn signIn, QString password)
{
    return signInCall("POST", signInPath(signIn.id, QStringLiteral("attempt_first_factor")),
                      {{QStringLiteral("strategy"), QStringLiteral("password")},
                       {QStringLiteral("password"), password}});
}

// Pass the returned attempt on to attemptFirstFactorCode(), since that step reads the strategy
// from the attempt's firstFactorVerification.
QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::prepareEmailCode(SignIn signIn, QString emailAddressId)
{
    return signInCall("POST", signInPath(signIn.id, QStringLiteral("prepare_first_factor")),
                      {{QStringLiteral("strategy"), QStringLiteral("email_code")},
                       {QStringLiteral("email_address_id"), emailAddressId}});
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::prepareEmailLink(SignIn signIn, QString emailAddressId)
{
    QPointer<FrontendApiAuthClient> self = this;
    Form form {{QStringLiteral("strategy"), QStringLiteral("email_link")},
               {QStringLiteral("email_address_id"), emailAddressId},
               {QStringLiteral("redirect_url"), m_configuration.redirectURL.toString()}};
    QString path = signInPath(signIn.id, QStringLiteral("prepare_first_factor"));
    Result<SignIn> result = co_await signInCall("POST", std::move(path), std::move(form));
    // The id is remembered only once the service has accepted the request. handleRedirect() uses
    // it to match the link that comes back, so a failed request leaves an earlier id in place.
    if (self && result)
        m_emailLinkSignIn = result->id;
    co_return result;
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::attemptFirstFactorCode(SignIn signIn, QString code)
{
    // Without a prepared verification there is no strategy to send with the code, so the step ends
    // here without a request.
    if (!signIn.firstFactorVerification)
        co_return AuthError::local(QStringLiteral("Ask for a new code, then try again."));
    Form form {{QStringLiteral("strategy"), signIn.firstFactorVerification->strategy.wireValue()},
               {QStringLiteral("code"), code}};
    QString path = signInPath(signIn.id, QStringLiteral("attempt_first_factor"));
    Result<SignIn> result = co_await signInCall("POST", std::move(path), std::move(form));
    co_return result;
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::prepareSecondFactor(SignIn signIn, Factor factor)
{
    Form form {{QStringLiteral("strategy"), factor.strategy.wireValue()}};
    // A code sent by e-mail or phone needs the id of its destination, under a different name for
    // each. Other strategies send only their name. A missing id goes out as empty text, leaving
    // the service to answer.
    if (factor.strategy.kind() == Strategy::Kind::EmailCode)
        form.append(
            {QStringLiteral("email_address_id"), factor.emailAddressId.value_or(QString())});
    else if (factor.strategy.kind() == Strategy::Kind::PhoneCode)
        form.append({QStringLiteral("phone_number_id"), factor.phoneNumberId.value_or(QString())});
    return signInCall("POST", signInPath(signIn.id, QStringLiteral("prepare_second_factor")),
                      std::move(form));
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignIn>>
FrontendApiAuthClient::attemptSecondFactor(SignIn signIn, Strategy strategy, QString code)
{
    return signInCall(
        "POST", signInPath(signIn.id, QStringLiteral("attempt_second_factor")),
        {{QStringLiteral("strategy"), strategy.wireValue()}, {QStringLiteral("code"), code}});
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::TransferResult>>
FrontendApiAuthClient::authenticateWithProvider(SignIn signIn, SocialProvider provider)
{
    // The attempt exists already, so false makes the browser step prepare it instead of creating a
    // new one.
    return runBrowserStep(std::move(signIn), provider.strategy(), false);
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::TransferResult>>
FrontendApiAuthClient::authenticateWithEnterpriseSSO(SignIn signIn)
{
    return runBrowserStep(std::move(signIn), Strategy(QStringLiteral("enterprise_sso")), false);
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::TransferResult>>
FrontendApiAuthClient::signInWithProvider(SocialProvider provider)
{
    // The empty SignIn is a placeholder: with true, runBrowserStep() creates the attempt and does
    // not read the id.
    return runBrowserStep(SignIn {}, provider.strategy(), true);
}

// Signs in through a web page. It starts the attempt, opens the page the service names, sleeps
// until handleRedirect() delivers a nonce, then reloads the attempt with that nonce. If the
// provider's account has no user yet, the attempt is turned into a sign-up, which is why the
// result can hold either kind.
QCoro::Task<HostedAuthClient::Result<HostedAuth::TransferResult>>
FrontendApiAuthClient::runBrowserStep(SignIn signIn, Strategy strategy, bool createAttempt)
{
    QPointer<FrontendApiAuthClient> self = this;
    m_emailLinkSignIn.reset();
    Form form {{QStringLiteral("strategy"), strategy.wireValue()},
               {QStringLiteral("redirect_url"), m_configuration.redirectURL.toString()}};
    QString path = createAttempt ? QStringLiteral("/v1/client/sign_ins")
                                 : signInPath(signIn.id, QStringLiteral("prepare_first_factor"));
    const Result<SignIn> started = co_await signInCall("POST", std::move(path), std::move(form));
    if (!self)
        co_return AuthError::cancelled();
    if (!started)
        co_return started.error();
    const std::optional<HostedAuth::Verification> &verification = started->firstFactorVerification;
    if (!verification || !verification->externalVerificationRedirectURL)
        co_return AuthError::local(
            QStringLiteral("The sign-in service didn't name a page to continue in the browser."));
    const QUrl page = *verification->externalVerificationRedirectURL;
    // The address comes from a reply and is handed to the system's browser opener, so other
    // schemes, such as file, are stopped here.
    if (!isWebPage(page))
        co_return AuthError::local(
            QStringLiteral("The sign-in service named a page that isn't a web address."));

    // Only one browser step waits at a time. The earlier one wakes without a nonce and returns
    // cancelled.
    if (m_browserWait)
        m_browserWait->stop->cancel();
    // Held by this coroutine as well as by m_browserWait, so the nonce can still be read here
    // after handleRedirect() has reset the member.
    auto wait = std::make_shared<BrowserWait>(
        BrowserWait {started->id, Cancellation::create(), std::nullopt});
    // Set before the browser opens, so that a redirect coming back at once already finds its wait.
    m_browserWait = wait;
    Q_EMIT browserWaitChanged();
    if (!m_openBrowser(page)) {
        endBrowserWait();
        co_return AuthError::local(QStringLiteral("Couldn't open your web browser."));
    }
    qCInfo(lcApi) << "[auth] waiting for the browser to come back";
    // The sleep ends in one of three ways: a redirect, a cancellation or the time limit. Only a
    // redirect can have set the nonce, so the nonce, not the way the sleep ended, decides what
    // happens next.
    co_await m_sleeper.sleep(browserWaitLimit, wait->stop);
    if (!self)
        co_return AuthError::cancelled();
    // True when the time limit ended the sleep. After a redirect or cancelBrowserStep() the member
    // is already empty, and after a newer step it may hold that step's wait, which must not be
    // cleared here.
    if (m_browserWait == wait)
        endBrowserWait();
    // A timeout, a cancellation and a redirect without a nonce all end the same way for the
    // caller.
    if (!wait->nonce)
        co_return AuthError::cancelled();

    // This GET shows the service the nonce from the browser, and signInCall() applies the client
    // that comes with the answer.
    QList<std::pair<QString, QString>> query {
        {QStringLiteral("rotating_token_nonce"), *wait->nonce}};
    QString reloadPath = signInPath(wait->signInId);
    Form noForm;
    const Result<SignIn> reloaded
        = co_await signInCall("GET", std::move(reloadPath), std::move(noForm), std::move(query));
    if (!self)
        co_return AuthError::cancelled();
    if (!reloaded)
        co_return reloaded.error();
    const std::optional<HostedAuth::Verification> &after = reloaded->firstFactorVerification;
    // Any other status returns the sign-in as it is, finished or not, and the caller reads its
    // status for the next step.
    if (!after || after->status != QLatin1String("transferable"))
        co_return TransferResult(reloaded.value());
    // The provider's account has no user here yet: it becomes a sign-up.
    Form transfer {{QStringLiteral("transfer"), QStringLiteral("true")}};
    const Result<SignUp> signUp
        = co_await signUpCall(QStringLiteral("/v1/client/sign_ups"), std::move(transfer));
    // No check of self is needed here: nothing below touches a member, and signUpCall() itself
    // answers cancelled when the client is gone.
    if (!signUp)
        co_return signUp.error();
    co_return TransferResult(signUp.value());
}

// Clears the wait and tells listeners, but does not wake the sleeping step. Callers that want it
// to end keep their own pointer and cancel its stop token.
void FrontendApiAuthClient::endBrowserWait()
{
    m_browserWait.reset();
    Q_EMIT browserWaitChanged();
}

void FrontendApiAuthClient::cancelBrowserStep()
{
    if (!m_browserWait)
        return;
    qCInfo(lcApi) << "[auth] the browser step was cancelled";
    // The copy keeps the wait alive after endBrowserWait() resets the member. Clearing comes
    // before cancelling, so the woken step no longer finds its own wait there and does not
    // announce the end a second time.
    const std::shared_ptr<BrowserWait> wait = m_browserWait;
    endBrowserWait();
    wait->stop->cancel();
}

// Routes a link that the system handed to the app. It must match the redirect address; then a
// waiting browser step takes it first, an e-mail link second, and otherwise it is ignored.
void FrontendApiAuthClient::handleRedirect(const QUrl &url)
{
    // Links may carry nonces: never logged.
    const QUrl &redirect = m_configuration.redirectURL;
    // Only scheme and host are compared, without regard to case. A different path or query still
    // counts as the redirect.
    if (url.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(redirect.host(), Qt::CaseInsensitive) != 0) {
        qCInfo(lcApi) << "[auth] ignored a link that is not the sign-in redirect";
        return;
    }
    if (m_browserWait) {
        // The nonce is stored before the stop token is cancelled, because the woken step reads it
        // right away. A redirect without one still ends the wait, and the step then returns
        // cancelled.
        const QString nonce = QUrlQuery(url).queryItemValue(QStringLiteral("rotating_token_nonce"),
                                                            QUrl::FullyDecoded);
        const std::shared_ptr<BrowserWait> wait = m_browserWait;
        if (!nonce.isEmpty())
            wait->nonce = nonce;
        endBrowserWait();
        wait->stop->cancel();
        return;
    }
    if (m_emailLinkSignIn) {
        // The id is copied and cleared before the request starts, so opening the same link twice
        // does not finish the sign-in twice.
        const QString signInId = *m_emailLinkSignIn;
        m_emailLinkSignIn.reset();
        // The task is not awaited: the work goes on by itself and reports through events, not
        // through a result.
        finishEmailLink(signInId);
        return;
    }
    qCInfo(lcApi) << "[auth] ignored a sign-in redirect while no sign-in waits for one";
}

// Completes a sign-in whose link was opened outside the app. The redirect itself is not taken as
// proof; the client is reloaded, and only what the service says about this attempt counts.
QCoro::Task<> FrontendApiAuthClient::finishEmailLink(QString signInId)
{
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("GET", QStringLiteral("/v1/client"));
    if (!self)
        co_return;
    if (reply.error) {
        qCWarning(lcApi) << "[auth] reloading after the e-mail link failed:"
                         << reply.error->description();
        co_return;
    }
    const QJsonValue client = reply.body.value(QLatin1String("response"));
    applyClient(client);
    const std::optional<FrontendApi::ClientRecord> record
        = FrontendApi::clientRecord(client.toObject());
    // The client's current sign-in must be the one that asked for the link, and it must be
    // complete. Otherwise the reloaded client stays applied, but no completion is announced.
    if (!record || !record->signIn || record->signIn->id != signInId
        || record->signIn->status.kind != HostedAuth::SignInStatus::Kind::Complete)
        co_return;
    const std::optional<QString> created = record->signIn->createdSessionId;
    // The reload may already have made the new session active, in which case no further call is
    // needed. If not, it is activated first, so SignInCompleted is emitted only with that step
    // done.
    if (created && m_sessionId != created) {
        const Result<void> activated = co_await activateSession(*created);
        if (!self || !activated)
            co_return;
    }
    Q_EMIT authEvent(EventKind::SignInCompleted);
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignUp>>
FrontendApiAuthClient::createSignUp(QString emailAddress, QString password, bool legalAccepted)
{
    // Starting a sign-up also gives up a pending e-mail link sign-in, as createSignIn() does.
    m_emailLinkSignIn.reset();
    // Form values are text, so the flag travels as "true" or "false" and is sent in both cases.
    return signUpCall(QStringLiteral("/v1/client/sign_ups"),
                      {{QStringLiteral("email_address"), emailAddress},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("legal_accepted"),
                        legalAccepted ? QStringLiteral("true") : QStringLiteral("false")}});
}

QCoro::Task<HostedAuthClient::Result<HostedAuth::SignUp>>
FrontendApiAuthClient::prepareSignUpEmailVerification(SignUp signUp)
{
    return signUpCall(signUpPath(signUp.id, QStringLiteral("prepare_verification")),
                      {{QStringLiteral("strategy"), QStringLiteral("email_code")}});
}

// Uses the same fixed strategy as prepareSignUpEmailVerification(), which has to come first so
// that there is a code to enter.
QCoro::Task<HostedAuthClient::Result<HostedAuth::SignUp>>
FrontendApiAuthClient::attemptSignUpEmailVerification(SignUp signUp, QString code)
{
    return signUpCall(signUpPath(signUp.id, QStringLiteral("attempt_verification")),
                      {{QStringLiteral("strategy"), QStringLiteral("email_code")},
                       {QStringLiteral("code"), code}});
}

QCoro::Task<HostedAuthClient::Result<void>>
FrontendApiAuthClient::activateSession(QString sessionId)
{
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("POST", sessionPath(sessionId, QStringLiteral("touch")));
    if (!self)
        co_return AuthError::cancelled();
    if (reply.error)
        co_return *reply.error;
    // The session id is not set from the argument. It changes only through the client in the
    // reply, so m_sessionId follows the service's view of which session is active.
    applyClient(reply.body.value(QLatin1String("client")));
    co_return Result<void>();
}

// Returns a token for the active session, from the cache when it lasts long enough and otherwise
// from the service. The outcome tells apart having no session or token, a refusal by the service
// and other failures.
QCoro::Task<HostedAuthClient::TokenResult> FrontendApiAuthClient::sessionToken(TokenOptions options)
{
    if (!m_sessionId)
        co_return TokenResult {TokenResult::Outcome::NoToken, {}};
    // Copied because m_sessionId can change while the request runs; the copy tells later whether
    // the token still belongs to the active session.
    const QString sessionId = *m_sessionId;
    // The token must outlive the caller's buffer. With an expiry at 12:00:00 and a buffer of 10
    // seconds, it is reused at 11:59:49 but fetched anew from 11:59:50, since the comparison is
    // strict.
    if (options.allowCachedToken && m_token && m_token->sessionId == sessionId
        && m_clock.now().addSecs(options.expirationBuffer.count()) < m_token->expiresAt)
        co_return TokenResult {TokenResult::Outcome::Token, m_token->token};

    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("POST", sessionPath(sessionId, QStringLiteral("tokens")));
    if (!self)
        co_return TokenResult {TokenResult::Outcome::Failed, {}};
    // Only an error of kind Service is a refusal. The rest, such as a timeout, says nothing about
    // the session and becomes Failed.
    if (reply.error) {
        co_return TokenResult {reply.error->kind() == AuthError::Kind::Service
                                   ? TokenResult::Outcome::RefusedByService
                                   : TokenResult::Outcome::Failed,
                               {}};
    }
    const QString token = reply.body.value(QLatin1String("jwt")).toString();
    if (token.isEmpty())
        co_return TokenResult {TokenResult::Outcome::NoToken, {}};
    // A token whose expiry cannot be read is used once and fetched again next time.
    if (m_sessionId == sessionId)
        m_token = CachedToken {sessionId, token,
                               FrontendApi::tokenExpiry(token).value_or(m_clock.now())};
    // The caller gets the token even if the session changed meanwhile; in that case it was not
    // cached.
    co_return TokenResult {TokenResult::Outcome::Token, token};
}

// Forgets the client token in the keyring and in memory, so requests carry no Authorization header
// until a reply brings a new one. The user, the session and the cached session token are not
// touched.
void FrontendApiAuthClient::clearKeychainItems()
{
    m_keyring.removeAll(m_configuration.keychainService);
    m_clientToken.clear();
}

QCoro::Task<bool> FrontendApiAuthClient::signOut()
{
    m_emailLinkSignIn.reset();
    // With no session there is nothing to end, so this counts as success and sends no request.
    if (!m_sessionId)
        co_return true;
    QPointer<FrontendApiAuthClient> self = this;
    const Reply reply = co_await call("POST", sessionPath(*m_sessionId, QStringLiteral("end")));
    if (!self)
        co_return false;
    // On failure the user, session and cached token stay as they are, so signing out can be tried
    // again.
    if (reply.error) {
        qCWarning(lcApi) << "[auth] ending the session failed:" << reply.error->description();
        co_return false;
    }
    // Dropped before applyClient() emits its signals, so a listener that asks for a token cannot
    // get the one of the ended session. It also goes when the reply holds no client.
    m_token.reset();
    applyClient(reply.body.value(QLatin1String("client")));
    co_return true;
}
