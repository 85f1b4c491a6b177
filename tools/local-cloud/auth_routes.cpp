// The hosted-authentication service's Frontend API, as much of it as the desktop client speaks:
// native clients only (the client token travels in "Authorization" and is rotated by every
// reply), form-encoded requests, replies {"response", "client"} and errors {"errors": [...]}.
// Also the two pages a browser opens: a social provider's login and an e-mail sign-in link.
#include "cloud_state.h"
#include "hosted_auth.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

#include <variant>

namespace LocalCloud {

namespace {

using Stand = HostedAuthStandIn;

// The error half of an Outcome. `status` becomes the HTTP status, and the three texts become the
// single entry of the "errors" array that failureReply builds. A handler returns one of these in
// place of a JSON value, and clientCall tells the two apart.
struct AuthFailure
{
    int status;
    QString code;
    QString message;
    QString longMessage;
};

using Outcome = std::variant<AuthFailure, QJsonValue>;

// Uses the same text for the short and the long message. missingParameter fills the record itself
// because its two texts differ.
AuthFailure unprocessable(const QString &code, const QString &message)
{
    return {422, code, message, message};
}

AuthFailure missingParameter(const QString &name)
{
    return {422, QStringLiteral("form_param_missing"), QStringLiteral("is missing"),
            name + QStringLiteral(" is missing.")};
}

// Shared by the e-mail, phone, authenticator and backup code checks, so a wrong code gives the
// same reply whichever factor it was for.
AuthFailure incorrectCode()
{
    return unprocessable(QStringLiteral("form_code_incorrect"), QStringLiteral("Incorrect code"));
}

// Also the answer for a record that exists but belongs to another client, since signInOf, signUpOf
// and activeSessionOf return null in both cases.
AuthFailure resourceMissing()
{
    return {404, QStringLiteral("resource_not_found"), QStringLiteral("not found"),
            QStringLiteral("The requested resource was not found.")};
}

// Covers more than an unknown strategy: handlers also return it when the sign-in has no user, when
// it is in the wrong state, or when no code was prepared for the strategy being attempted.
AuthFailure invalidStrategy()
{
    return unprocessable(
        QStringLiteral("strategy_for_user_invalid"),
        QStringLiteral("This verification strategy is not valid for this account."));
}

HttpResponse json(int status, const QJsonObject &body)
{
    HttpResponse response;
    response.status = status;
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse failureReply(const AuthFailure &failure)
{
    const QJsonObject error {{QStringLiteral("code"), failure.code},
                             {QStringLiteral("message"), failure.message},
                             {QStringLiteral("long_message"), failure.longMessage}};
    return json(failure.status, QJsonObject {{QStringLiteral("errors"), QJsonArray {error}}});
}

// Status 303 makes the browser fetch the location with GET. The URL is written in its encoded
// form, as a header value must be ASCII.
HttpResponse seeOther(const QUrl &location)
{
    HttpResponse response;
    response.status = 303;
    response.contentType = QByteArrayLiteral("text/plain");
    response.headers.append({QByteArrayLiteral("Location"), location.toEncoded()});
    return response;
}

HttpResponse page(int status, const QString &text)
{
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    response.body = text.toUtf8();
    return response;
}

// Builds text and not a number, so leading zeros survive: a code such as "004217" keeps its six
// characters. bounded(10) yields 0 to 9.
QString randomDigits(int count)
{
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::global()->bounded(10)));
    return digits;
}

// The Id128 form is 32 hex digits without braces or dashes, so the result can stand in a path or a
// query without escaping. The links built in prepareFirstFactor and startExternal rely on that.
QString randomId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// The encoding of JWT segments: "-" and "_" replace "+" and "/", and the "=" padding is dropped.
// Sixteen bytes give 22 characters instead of 24.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Keeps the key in the reply with an explicit null when there is no value, instead of an empty
// string.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QUrl withQueryItem(const QString &base, const QString &name, const QString &value)
{
    QUrl url(base);
    QUrlQuery query(url);
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

// Handlers for sign-in, sign-up and session requests, all working on the shared Stand records. A
// sign-in is created, its first factor prepared and attempted, then `advance` either asks for
// another step through its status or calls `complete`, which starts a session; sessionToken then
// issues tokens for that session. A sign-up reaches startSession through `evaluate`. Native calls
// identify their client by token, while providerPage and emailLink run in a browser without one
// and find the sign-in by the secret in the URL. Records refer to one another by id.
class AuthRoutes
{
public:
    explicit AuthRoutes(CloudState &state)
        : m_state(state)
        , m_auth(state.area<Stand>())
    {
        // The records need a way back to the state that holds them. It is set here, before a route
        // can run.
        m_auth.cloud = &state;
    }

    using ClientHandler = Outcome (AuthRoutes::*)(const HttpRequest &, Stand::ClientRecord &);

    // A request of a native client: its client from "Authorization", the reply rotating it.
    HttpResponse clientCall(const HttpRequest &request, ClientHandler handler)
    {
        if (!isNative(request))
            return nativeOnly();
        Stand::ClientRecord *client = clientOf(request);
        if (!client)
            return failureReply({401, QStringLiteral("client_not_found"),
                                 QStringLiteral("No client"),
                                 QStringLiteral("This request needs a client; create one first.")});
        // The id is enough after the handler has run: the record is looked up again for the reply,
        // so "client" shows what the handler changed, such as a new session or sign-in.
        const QString clientId = client->id;
        const Outcome outcome = (this->*handler)(request, *client);
        // A failure returns ahead of `rotate`, so its reply carries no "Authorization" header.
        // Changes the handler made before it failed are not undone.
        if (const auto *failure = std::get_if<AuthFailure>(&outcome))
            return failureReply(*failure);
        const QJsonValue response = std::get<QJsonValue>(outcome);
        // The session-token reply is the token record itself, as the service sends it.
        HttpResponse reply = response.toObject().value(QStringLiteral("object")) == "token"
            ? json(200, response.toObject())
            : json(200,
                   QJsonObject {{QStringLiteral("response"), response},
                                {QStringLiteral("client"), clientJson(m_auth.clients[clientId])}});
        // Done last, since the token is issued for the client whose reply has just been built.
        rotate(reply, clientId);
        return reply;
    }

    // Needs no client and rotates nothing, so an application can ask for it before createClient.
    // The connections form an object keyed by strategy; if a strategy is listed twice, the later
    // entry replaces the earlier one.
    HttpResponse environment(const HttpRequest &request)
    {
        if (!isNative(request))
            return nativeOnly();
        QJsonObject social;
        for (const AuthSocialConnection &connection : m_auth.settings.socialConnections) {
            QJsonObject entry {{QStringLiteral("enabled"), connection.enabled},
                               {QStringLiteral("required"), false},
                               {QStringLiteral("authenticatable"), connection.authenticatable},
                               {QStringLiteral("strategy"), connection.strategy},
                               {QStringLiteral("not_selectable"), false},
                               {QStringLiteral("logo_url"), QJsonValue::Null}};
            // A connection without a name is reported as null, not as an empty string.
            entry.insert(QStringLiteral("name"),
                         connection.name.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                   : QJsonValue(connection.name));
            social.insert(connection.strategy, entry);
        }
        const QJsonObject display {
            {QStringLiteral("preferred_sign_in_strategy"), m_auth.settings.preferredSignInStrategy},
            {QStringLiteral("application_name"), QStringLiteral("Tallowin")}};
        const QJsonObject userSettings {{QStringLiteral("social"), social},
                                        {QStringLiteral("sign_up"),
                                         QJsonObject {{QStringLiteral("legal_consent_enabled"),
                                                       m_auth.settings.legalConsentRequired}}}};
        return json(200,
                    QJsonObject {{QStringLiteral("object"), QStringLiteral("environment")},
                                 {QStringLiteral("display_config"), display},
                                 {QStringLiteral("user_settings"), userSettings}});
    }

    // The counterpart to clientCall for asking about the client itself: the client goes under
    // "response" and "client" stays null. A token that matches no client is no error here but
    // gives null for both, with no token issued, after which createClient can be called.
    HttpResponse getClient(const HttpRequest &request)
    {
        if (!isNative(request))
            return nativeOnly();
        Stand::ClientRecord *client = clientOf(request);
        if (!client)
            return json(200,
                        QJsonObject {{QStringLiteral("response"), QJsonValue::Null},
                                     {QStringLiteral("client"), QJsonValue::Null}});
        const QString id = client->id;
        HttpResponse reply = json(200,
                                  QJsonObject {{QStringLiteral("response"), clientJson(*client)},
                                               {QStringLiteral("client"), QJsonValue::Null}});
        rotate(reply, id);
        return reply;
    }

    HttpResponse createClient(const HttpRequest &request)
    {
        if (!isNative(request))
            return nativeOnly();
        Stand::ClientRecord client;
        client.id = randomId(QStringLiteral("client_"));
        // The record has to be stored before `rotate` issues a token for its id. The local copy
        // can still be used for the reply, as nothing has changed it since.
        m_auth.clients.insert(client.id, client);
        HttpResponse reply = json(200,
                                  QJsonObject {{QStringLiteral("response"), clientJson(client)},
                                               {QStringLiteral("client"), QJsonValue::Null}});
        rotate(reply, client.id);
        return reply;
    }

    // Starts one of two kinds of sign-in. An "oauth_" strategy knows no user yet and waits at
    // "needs_identifier" for the provider's page; anything else must name an existing account by
    // e-mail and waits at "needs_first_factor". In the second kind the strategy sent is not
    // recorded, as prepareFirstFactor and attemptFirstFactor receive their own.
    Outcome createSignIn(const HttpRequest &request, Stand::ClientRecord &client)
    {
        const QHash<QString, QString> form = request.formBody();
        const QString strategy = form.value(QStringLiteral("strategy"));
        Stand::SignInRecord signIn;
        signIn.id = randomId(QStringLiteral("sia_"));
        signIn.clientId = client.id;
        if (strategy.startsWith(QLatin1String("oauth_"))) {
            const QString redirect = form.value(QStringLiteral("redirect_url"));
            if (redirect.isEmpty())
                return missingParameter(QStringLiteral("redirect_url"));
            signIn.status = QStringLiteral("needs_identifier");
            // The prefix "oauth_" is six characters long, so "oauth_google" gives the provider
            // "google".
            startExternal(signIn, strategy, strategy.mid(6), redirect);
        } else {
            const QString identifier = form.value(QStringLiteral("identifier"));
            if (identifier.isEmpty())
                return missingParameter(QStringLiteral("identifier"));
            const Stand::UserRecord *user = m_auth.userByEmail(identifier);
            if (!user)
                return unprocessable(QStringLiteral("form_identifier_not_found"),
                                     QStringLiteral("Couldn't find your account."));
            signIn.status = QStringLiteral("needs_first_factor");
            signIn.identifier = identifier;
            signIn.userId = user->account.id;
        }
        // Reached when all checks have passed, so a refused request leaves the client's earlier
        // sign-in in place. The id is what clientJson uses to find the "sign_in" it reports.
        client.signInId = signIn.id;
        m_auth.signIns.insert(signIn.id, signIn);
        return signInJson(signIn);
    }

    // Without a nonce this is a plain read, which lets the application poll a sign-in that
    // emailLink completes in the browser. With the nonce that providerPage put into the redirect,
    // it also finishes the external login.
    Outcome getSignIn(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignInRecord *signIn = signInOf(request, client);
        if (!signIn)
            return resourceMissing();
        const std::optional<QString> nonce
            = request.queryValue(QStringLiteral("rotating_token_nonce"));
        // The nonce must equal the one stored, and it is dropped at once, so a repeated request
        // with the same nonce just reads the sign-in and does not start a second session.
        if (nonce && signIn->nonce && *signIn->nonce == *nonce && signIn->externalEmail) {
            signIn->nonce.reset();
            if (const Stand::UserRecord *user = m_auth.userByEmail(*signIn->externalEmail)) {
                // An external sign-in is created without a user. It is set here, before `advance`,
                // which looks the user up by this id and does nothing without one.
                signIn->userId = user->account.id;
                signIn->identifier = user->emailAddress.value;
                signIn->firstFactor->status = QStringLiteral("verified");
                advance(*signIn, client);
            } else {
                // No account behind the provider's: the client may turn it into a sign-up.
                signIn->firstFactor->status = QStringLiteral("transferable");
                signIn->status = QStringLiteral("needs_identifier");
                // Remembered on the client and not just on the sign-in, because createSignUp with
                // transfer=true reads it from there.
                client.transferableEmail = signIn->externalEmail;
                client.transferableProvider = signIn->provider;
            }
        }
        return signInJson(*signIn);
    }

    // Sets up the check for one of the account's first factors. Codes are sent and stored for
    // comparison, an e-mail link gets a token, and external strategies get a provider URL. Other
    // strategies, such as a password, are just noted as unverified. The account must list the
    // strategy, so a sign-in that has no user yet is refused here.
    Outcome prepareFirstFactor(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignInRecord *signIn = signInOf(request, client);
        if (!signIn)
            return resourceMissing();
        const QHash<QString, QString> form = request.formBody();
        const QString strategy = form.value(QStringLiteral("strategy"));
        const Stand::UserRecord *user = signIn->userId ? m_auth.userById(*signIn->userId) : nullptr;
        if (!user || !user->account.firstFactors.contains(strategy))
            return invalidStrategy();
        const QString redirect = form.value(QStringLiteral("redirect_url"));
        if (strategy == QLatin1String("email_code") || strategy == QLatin1String("phone_code")) {
            // An empty result means the form's address id is not the user's. It is refused before
            // firstFactor is assigned, so an earlier prepared code stays valid.
            const QString code = sendCode(*user, strategy, form);
            if (code.isEmpty())
                return invalidStrategy();
            signIn->firstFactor
                = Stand::Verification {QStringLiteral("unverified"), strategy, code, std::nullopt};
        } else if (strategy == QLatin1String("email_link")) {
            if (redirect.isEmpty())
                return missingParameter(QStringLiteral("redirect_url"));
            signIn->linkToken = randomId(QStringLiteral("link_"));
            signIn->redirectUrl = redirect;
            // Resolved against the server's own base URL, so the link leads back to emailLink. It
            // is kept in sentLinks under the e-mail address instead of being mailed.
            QUrl link = m_state.baseUrl.resolved(QUrl(QStringLiteral("/v1/verify")));
            link.setQuery(QStringLiteral("token=") + *signIn->linkToken);
            m_auth.sentLinks.insert(user->emailAddress.value, link);
            signIn->firstFactor = Stand::Verification {QStringLiteral("unverified"), strategy,
                                                       std::nullopt, std::nullopt};
        } else if (strategy.startsWith(QLatin1String("oauth_"))
                   || strategy == QLatin1String("enterprise_sso")) {
            if (redirect.isEmpty())
                return missingParameter(QStringLiteral("redirect_url"));
            // "enterprise_sso" has no provider in its name, so it uses the fixed provider "sso".
            // For example, its login page is /oauth/sso/authorize, and an account for "sso" must
            // be set in providerAccounts for that page to succeed.
            startExternal(*signIn, strategy,
                          strategy == QLatin1String("enterprise_sso") ? QStringLiteral("sso")
                                                                      : strategy.mid(6),
                          redirect);
        } else {
            signIn->firstFactor = Stand::Verification {QStringLiteral("unverified"), strategy,
                                                       std::nullopt, std::nullopt};
        }
        return signInJson(*signIn);
    }

    // Checks a password directly, without a prepare step, or compares a code with the one
    // prepareFirstFactor stored. The status must still be "needs_first_factor", so once `advance`
    // has moved the sign-in on, the step cannot be repeated to start another session.
    Outcome attemptFirstFactor(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignInRecord *signIn = signInOf(request, client);
        if (!signIn)
            return resourceMissing();
        const Stand::UserRecord *user = signIn->userId ? m_auth.userById(*signIn->userId) : nullptr;
        const QHash<QString, QString> form = request.formBody();
        const QString strategy = form.value(QStringLiteral("strategy"));
        if (!user || signIn->status != QLatin1String("needs_first_factor")
            || !user->account.firstFactors.contains(strategy))
            return invalidStrategy();
        if (strategy == QLatin1String("password")) {
            if (!Stand::passwordMatches(user->account, form.value(QStringLiteral("password"))))
                return unprocessable(
                    QStringLiteral("form_password_incorrect"),
                    QStringLiteral("Password is incorrect. Try again, or use another method."));
            signIn->firstFactor = Stand::Verification {QStringLiteral("verified"), strategy,
                                                       std::nullopt, std::nullopt};
        } else {
            Stand::Verification *pending = signIn->firstFactor ? &*signIn->firstFactor : nullptr;
            // The pending code counts for its own strategy alone: a code prepared for "email_code"
            // cannot be used as "phone_code". Links and external logins store no code, so
            // attempting them here is refused; emailLink and getSignIn verify those.
            if (!pending || pending->strategy != strategy || !pending->code)
                return invalidStrategy();
            // A wrong code leaves the pending one in place, so the user can try again without a
            // new prepare.
            if (*pending->code != form.value(QStringLiteral("code")))
                return incorrectCode();
            pending->status = QStringLiteral("verified");
            pending->code.reset();
        }
        // Runs after the factor is marked verified. It may start a session at once, and the reply
        // below then holds "created_session_id".
        advance(*signIn, client);
        return signInJson(*signIn);
    }

    // Needed for the factors that send a code. For "totp" and "backup_code" sendCode finds no
    // address and returns an empty string, so they are refused here and go straight to
    // attemptSecondFactor.
    Outcome prepareSecondFactor(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignInRecord *signIn = signInOf(request, client);
        if (!signIn)
            return resourceMissing();
        const Stand::UserRecord *user = signIn->userId ? m_auth.userById(*signIn->userId) : nullptr;
        const QHash<QString, QString> form = request.formBody();
        const QString strategy = form.value(QStringLiteral("strategy"));
        if (!user || !secondFactors(*signIn, *user).contains(strategy))
            return invalidStrategy();
        const QString code = sendCode(*user, strategy, form);
        if (code.isEmpty())
            return invalidStrategy();
        signIn->secondFactor
            = Stand::Verification {QStringLiteral("unverified"), strategy, code, std::nullopt};
        return signInJson(*signIn);
    }

    // Serves both the second factor and the check of an unknown device; secondFactors picks the
    // list to check against from the status. After success the status is "complete", for which
    // that list is empty, so a second attempt is refused.
    Outcome attemptSecondFactor(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignInRecord *signIn = signInOf(request, client);
        if (!signIn)
            return resourceMissing();
        Stand::UserRecord *user = signIn->userId ? m_auth.userById(*signIn->userId) : nullptr;
        const QHash<QString, QString> form = request.formBody();
        const QString strategy = form.value(QStringLiteral("strategy"));
        const QString code = form.value(QStringLiteral("code"));
        if (!user || !secondFactors(*signIn, *user).contains(strategy))
            return invalidStrategy();
        if (strategy == QLatin1String("totp")) {
            if (code != user->account.totpCode)
                return incorrectCode();
        } else if (strategy == QLatin1String("backup_code")) {
            // removeOne both checks the code and uses it up, so each entry works once. This is why
            // the user record is not const here.
            if (!user->account.backupCodes.removeOne(code))
                return incorrectCode();
        } else {
            const Stand::Verification *pending
                = signIn->secondFactor ? &*signIn->secondFactor : nullptr;
            if (!pending || pending->strategy != strategy || !pending->code)
                return invalidStrategy();
            if (*pending->code != code)
                return incorrectCode();
        }
        // Has to come before `complete`, which overwrites the status. An ordinary second factor
        // does not make the client trusted; passing the device check does, and `advance` then
        // skips that check at later sign-ins on this client.
        if (signIn->status == QLatin1String("needs_client_trust"))
            client.trusted = true;
        signIn->secondFactor = Stand::Verification {QStringLiteral("verified"), strategy,
                                                    std::nullopt, std::nullopt};
        complete(*signIn, client);
        return signInJson(*signIn);
    }

    // Creates a sign-up from the form, or from an external login that found no account. The form
    // gives an unverified address that needs the two verification calls. A transfer arrives
    // verified and can be completed in this very request.
    Outcome createSignUp(const HttpRequest &request, Stand::ClientRecord &client)
    {
        const QHash<QString, QString> form = request.formBody();
        Stand::SignUpRecord signUp;
        signUp.id = randomId(QStringLiteral("sua_"));
        signUp.clientId = client.id;
        if (form.value(QStringLiteral("transfer")) == QLatin1String("true")) {
            if (!client.transferableEmail)
                return unprocessable(QStringLiteral("sign_up_transfer_unavailable"),
                                     QStringLiteral("There is no sign-in to transfer."));
            // The address comes from the client record that getSignIn filled and not from the
            // form. Both transferable fields are cleared, so the same login cannot be transferred
            // twice.
            signUp.email = *client.transferableEmail;
            signUp.provider = client.transferableProvider;
            signUp.emailVerified = true;
            signUp.legalAccepted = true; // agreed on the provider's page
            client.transferableEmail.reset();
            client.transferableProvider.reset();
        } else {
            signUp.email = form.value(QStringLiteral("email_address"));
            signUp.password = form.value(QStringLiteral("password"));
            signUp.legalAccepted = form.value(QStringLiteral("legal_accepted")) == "true";
            if (signUp.email.isEmpty())
                return missingParameter(QStringLiteral("email_address"));
            if (m_auth.userByEmail(signUp.email))
                return unprocessable(QStringLiteral("form_identifier_exists"),
                                     QStringLiteral("That email address is taken. Please try "
                                                    "another."));
            // The password was assigned from the form above, so the optional holds a value even
            // when the field was not sent; that value is then empty, and its size of 0 is refused.
            // Seven characters fail, eight pass.
            if (signUp.password->size() < 8)
                return unprocessable(QStringLiteral("form_password_length_too_short"),
                                     QStringLiteral("Passwords must be 8 characters or more."));
        }
        // Must run before the insert: `evaluate` changes the local record, and the stored copy has
        // to include its status and the ids of the new user and session.
        evaluate(signUp, client);
        client.signUpId = signUp.id;
        m_auth.signUps.insert(signUp.id, signUp);
        return signUpJson(signUp);
    }

    Outcome getSignUp(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignUpRecord *signUp = signUpOf(request, client);
        if (!signUp)
            return resourceMissing();
        return signUpJson(*signUp);
    }

    // Replaces any earlier pending code, so the latest one counts. The code is also kept in
    // sentCodes under the address, as nothing is mailed here. An address that is already verified
    // is refused.
    Outcome prepareVerification(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignUpRecord *signUp = signUpOf(request, client);
        if (!signUp)
            return resourceMissing();
        if (request.formBody().value(QStringLiteral("strategy")) != QLatin1String("email_code")
            || signUp->emailVerified)
            return invalidStrategy();
        signUp->pendingCode = randomDigits(6);
        m_auth.sentCodes.insert(signUp->email, *signUp->pendingCode);
        return signUpJson(*signUp);
    }

    // Compares the code and, when it matches, lets `evaluate` finish the sign-up. A wrong code
    // stays pending and can be tried again; a correct one is dropped, so a repeat gets the
    // strategy error and creates no second account.
    Outcome attemptVerification(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SignUpRecord *signUp = signUpOf(request, client);
        if (!signUp)
            return resourceMissing();
        const QHash<QString, QString> form = request.formBody();
        if (form.value(QStringLiteral("strategy")) != QLatin1String("email_code")
            || !signUp->pendingCode)
            return invalidStrategy();
        if (*signUp->pendingCode != form.value(QStringLiteral("code")))
            return incorrectCode();
        signUp->pendingCode.reset();
        signUp->emailVerified = true;
        evaluate(*signUp, client);
        return signUpJson(*signUp);
    }

    // Makes this session the one reported as "last_active_session_id". A session that has ended or
    // belongs to another client cannot be chosen.
    Outcome touchSession(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SessionRecord *session = activeSessionOf(request, client);
        if (!session)
            return resourceMissing();
        client.lastActiveSessionId = session->id;
        return sessionJson(*session);
    }

    // Issues a short-lived token for an active session and registers it with the cloud state, so
    // the API's other routes can know the user by it. The digest is kept on the session because
    // endSession has to find and remove each token that is still accepted.
    Outcome sessionToken(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SessionRecord *session = activeSessionOf(request, client);
        // A 401 and not the 404 of the other session calls, telling the application that it must
        // sign in again.
        if (!session)
            return AuthFailure {401, QStringLiteral("session_invalid"),
                                QStringLiteral("Signed out"),
                                QStringLiteral("This session has ended. Sign in again.")};
        const Stand::UserRecord *user = m_auth.userById(session->userId);
        const QDateTime issued = m_state.now();
        // Both times come from the state's clock and not from the system's, so "iat", "exp" and
        // the registered expiry agree. A lifetime of 60 seconds, for instance, puts "exp" 60 after
        // "iat".
        const QDateTime expires = issued.addSecs(m_auth.sessionTokenLifetime.count());
        const QJsonObject claims {{QStringLiteral("sid"), session->id},
                                  {QStringLiteral("sub"), session->userId},
                                  {QStringLiteral("iat"), issued.toSecsSinceEpoch()},
                                  {QStringLiteral("exp"), expires.toSecsSinceEpoch()},
                                  {QStringLiteral("jti"), randomId(QString())}};
        // Three segments joined by dots, as in a JWT, the third being 16 random bytes. Together
        // with the random "jti" they make two tokens issued within the same second differ.
        const QByteArray jwt = base64Url(R"({"alg":"none","typ":"JWT"})") + '.'
            + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + '.'
            + base64Url(QUuid::createUuid().toRfc4122());
        const QString token = QString::fromLatin1(jwt);
        m_state.addUserToken(token, User {session->userId, user->emailAddress.value}, expires);
        // The digests of tokens already refused go: a session lives far longer than its tokens.
        session->tokenDigests.removeIf(
            [this](const QString &digest) { return !m_state.acceptsTokenDigest(digest); });
        // Added after the purge and after addUserToken, so the new token's digest is not among
        // those being tested.
        session->tokenDigests.append(secretDigest(token));
        m_auth.recordSessionToken(token);
        // The "object" value "token" is what clientCall looks for to send this record bare,
        // without the "response" and "client" wrapper.
        return QJsonObject {{QStringLiteral("object"), QStringLiteral("token")},
                            {QStringLiteral("jwt"), token}};
    }

    Outcome endSession(const HttpRequest &request, Stand::ClientRecord &client)
    {
        Stand::SessionRecord *session = activeSessionOf(request, client);
        if (!session)
            return resourceMissing();
        // The record is kept with the status "ended". From then on activeSessionOf does not return
        // it, so asking for a token gives 401 and ending it again gives 404, while clientJson
        // leaves it out of the list.
        session->status = QStringLiteral("ended");
        // Tokens issued earlier would otherwise stay accepted until they expire, since they are
        // registered in the cloud state and not checked through the session.
        for (const QString &digest : std::as_const(session->tokenDigests))
            m_state.removeUserTokenByDigest(digest);
        // Another session that was touched later stays the last active one.
        if (client.lastActiveSessionId == session->id)
            client.lastActiveSessionId.clear();
        return sessionJson(*session);
    }

    // The social provider's login page: signs in as the account set for the provider and sends
    // the browser back to the application with a nonce.
    HttpResponse providerPage(const HttpRequest &request)
    {
        const QString provider = request.param(QStringLiteral("provider"));
        const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
        for (Stand::SignInRecord &signIn : m_auth.signIns) {
            // The empty test matters: oauthState is cleared once used and is not set for sign-ins
            // by e-mail, so a request without a state would match those records.
            if (state.isEmpty() || signIn.oauthState != state || signIn.provider != provider)
                continue;
            const auto account = m_auth.providerAccounts.constFind(provider);
            // Returns before the state is cleared, so the same page can be opened again once an
            // account has been set for the provider.
            if (account == m_auth.providerAccounts.constEnd())
                return page(403, QStringLiteral("Nobody is signed in at this provider."));
            // From here the state is used up. The address and nonce wait on the record until the
            // application calls getSignIn with that nonce; the sign-in's status does not change on
            // this page.
            signIn.oauthState.clear();
            signIn.externalEmail = *account;
            signIn.nonce = randomId(QStringLiteral("nonce_"));
            return seeOther(withQueryItem(signIn.redirectUrl,
                                          QStringLiteral("rotating_token_nonce"), *signIn.nonce));
        }
        return page(400, QStringLiteral("This sign-in request is unknown or was used already."));
    }

    // An e-mail sign-in link: verifies the sign-in on the client that asked for it.
    HttpResponse emailLink(const HttpRequest &request)
    {
        const QString token = request.queryValue(QStringLiteral("token")).value_or(QString());
        for (Stand::SignInRecord &signIn : m_auth.signIns) {
            if (token.isEmpty() || signIn.linkToken != token)
                continue;
            // Dropped first, so opening the link a second time matches no sign-in and ends at the
            // 410 page.
            signIn.linkToken.reset();
            signIn.firstFactor
                = Stand::Verification {QStringLiteral("verified"), QStringLiteral("email_link"),
                                       std::nullopt, std::nullopt};
            // The browser is not the client, so the client is taken from the sign-in record. The
            // session is started for the application that asked for the link, which sees it at its
            // next getSignIn or getClient.
            advance(signIn, m_auth.clients[signIn.clientId]);
            return seeOther(withQueryItem(signIn.redirectUrl, QStringLiteral("__clerk_status"),
                                          QStringLiteral("verified")));
        }
        return page(410, QStringLiteral("This link has expired or was used already."));
    }

private:
    // The parameter must be present and exactly "1". A missing one is an empty optional, which is
    // not equal to the string.
    static bool isNative(const HttpRequest &request)
    {
        return request.queryValue(QStringLiteral("_is_native")) == QStringLiteral("1");
    }

    static HttpResponse nativeOnly()
    {
        return failureReply({400, QStringLiteral("native_client_only"),
                             QStringLiteral("Native clients only"),
                             QStringLiteral("This stand-in serves native clients only "
                                            "(_is_native=1).")});
    }

    // The whole trimmed header value is taken as the token; no scheme such as "Bearer" is removed
    // here.
    Stand::ClientRecord *clientOf(const HttpRequest &request)
    {
        return m_auth.clientOfToken(QString::fromUtf8(request.header("authorization")).trimmed());
    }

    // Puts a newly issued token into the reply's "Authorization" header. The client must send that
    // value with its next request.
    void rotate(HttpResponse &reply, const QString &clientId)
    {
        reply.headers.append(
            {QByteArrayLiteral("Authorization"), m_auth.issueClientToken(clientId).toUtf8()});
    }

    // Also compares the owner, so knowing an id is not enough to read or continue another client's
    // sign-in. signUpOf does the same for sign-ups.
    Stand::SignInRecord *signInOf(const HttpRequest &request, const Stand::ClientRecord &client)
    {
        const auto it = m_auth.signIns.find(request.param(QStringLiteral("id")));
        return it == m_auth.signIns.end() || it->clientId != client.id ? nullptr : &*it;
    }

    Stand::SignUpRecord *signUpOf(const HttpRequest &request, const Stand::ClientRecord &client)
    {
        const auto it = m_auth.signUps.find(request.param(QStringLiteral("id")));
        return it == m_auth.signUps.end() || it->clientId != client.id ? nullptr : &*it;
    }

    // Uses `edit` because callers change the record: endSession sets its status and sessionToken
    // its digests. Unknown, foreign and ended sessions all give null.
    Stand::SessionRecord *activeSessionOf(const HttpRequest &request,
                                          const Stand::ClientRecord &client)
    {
        Stand::SessionRecord *session = m_auth.sessions.edit(request.param(QStringLiteral("sid")));
        if (!session || session->clientId != client.id
            || session->status != QLatin1String("active"))
            return nullptr;
        return session;
    }

    // Prepares a login at the provider and leaves its URL in the first factor, from where
    // verificationJson reports it. The state value in the URL is how providerPage finds this
    // sign-in again; a new call replaces it, so an older URL stops matching. The caller stores the
    // record and has checked that the redirect is not empty.
    void startExternal(Stand::SignInRecord &signIn, const QString &strategy,
                       const QString &provider, const QString &redirect)
    {
        signIn.provider = provider;
        signIn.redirectUrl = redirect;
        signIn.oauthState = randomId(QStringLiteral("state_"));
        QUrl page = m_state.baseUrl.resolved(
            QUrl(QStringLiteral("/oauth/%1/authorize")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(provider)))));
        page.setQuery(QStringLiteral("state=") + signIn.oauthState);
        signIn.firstFactor
            = Stand::Verification {QStringLiteral("unverified"), strategy, std::nullopt, page};
    }

    // "Sends" a code to the e-mail address or phone the form names; empty when it names none of
    // the user's.
    QString sendCode(const Stand::UserRecord &user, const QString &strategy,
                     const QHash<QString, QString> &form)
    {
        QString address;
        // The form names the address by id and not by value. The id must be the user's own, so a
        // code cannot be sent to an arbitrary address.
        if (strategy == QLatin1String("email_code")
            && form.value(QStringLiteral("email_address_id")) == user.emailAddress.id)
            address = user.emailAddress.value;
        else if (strategy == QLatin1String("phone_code") && user.phoneNumber
                 && form.value(QStringLiteral("phone_number_id")) == user.phoneNumber->id)
            address = user.phoneNumber->value;
        if (address.isEmpty())
            return {};
        const QString code = randomDigits(6);
        m_auth.sentCodes.insert(address, code);
        return code;
    }

    // Maps the status to the account's list of factors that are allowed now. In all other states
    // it is empty, which makes both second-factor handlers refuse.
    static QStringList secondFactors(const Stand::SignInRecord &signIn,
                                     const Stand::UserRecord &user)
    {
        if (signIn.status == QLatin1String("needs_second_factor"))
            return user.account.secondFactors;
        if (signIn.status == QLatin1String("needs_client_trust"))
            return user.account.deviceVerificationFactors;
        return {};
    }

    // The first factor is verified: what the account needs next.
    void advance(Stand::SignInRecord &signIn, Stand::ClientRecord &client)
    {
        const Stand::UserRecord *user = m_auth.userById(signIn.userId.value_or(QString()));
        if (!user)
            return;
        // The order decides when several apply: a required new password comes before the second
        // factor, and the second factor before the device check. An account with second factors
        // therefore does not get the device check, even on an untrusted client. With none of them
        // the sign-in completes at once.
        if (user->account.needsNewPassword)
            signIn.status = QStringLiteral("needs_new_password");
        else if (!user->account.secondFactors.isEmpty())
            signIn.status = QStringLiteral("needs_second_factor");
        else if (user->account.needsDeviceVerification && !client.trusted)
            signIn.status = QStringLiteral("needs_client_trust");
        else
            complete(signIn, client);
    }

    // Adds an active session for the client and makes it the last active one. Earlier sessions
    // stay, so one client can hold several.
    QString startSession(Stand::ClientRecord &client, const QString &userId)
    {
        Stand::SessionRecord session {
            randomId(QStringLiteral("sess_")), client.id, userId, QStringLiteral("active"), {}};
        m_auth.sessions.insert(session.id, session);
        client.lastActiveSessionId = session.id;
        return session.id;
    }

    // The caller must make sure that the sign-in has a user, as userId is read without a test.
    // `advance` has looked that user up, and attemptSecondFactor has checked it.
    void complete(Stand::SignInRecord &signIn, Stand::ClientRecord &client)
    {
        signIn.status = QStringLiteral("complete");
        signIn.createdSessionId = startSession(client, *signIn.userId);
    }

    // The fields in signUpRequires are added whatever the sign-up holds. Setting any therefore
    // keeps sign-ups at "missing_requirements", which lets an unfinished sign-up be shown.
    QStringList missingFields(const Stand::SignUpRecord &signUp) const
    {
        QStringList missing;
        if (m_auth.settings.legalConsentRequired && !signUp.legalAccepted)
            missing.append(QStringLiteral("legal_accepted"));
        missing.append(m_auth.settings.signUpRequires);
        return missing;
    }

    // The account is created once nothing is missing and the e-mail address is verified.
    void evaluate(Stand::SignUpRecord &signUp, Stand::ClientRecord &client)
    {
        if (!signUp.emailVerified || !missingFields(signUp).isEmpty()) {
            signUp.status = QStringLiteral("missing_requirements");
            return;
        }
        AuthAccount account;
        account.email = signUp.email;
        account.password = signUp.password;
        if (signUp.provider) {
            // An account made from an external login has that login as its first factor: the
            // provider "google" gives "oauth_google".
            account.firstFactors = {QStringLiteral("oauth_") + *signUp.provider};
            // Ties the provider to the new address, so the next visit to providerPage signs in as
            // this account and not as whoever was set before.
            m_auth.providerAccounts.insert(*signUp.provider, signUp.email);
        }
        // addAccount gives the user its id, which startSession below needs.
        signUp.createdUserId = m_auth.addAccount(account).id;
        signUp.status = QStringLiteral("complete");
        signUp.createdSessionId = startSession(client, *signUp.createdUserId);
    }

    // Describes one factor with the ids the application must send back: sendCode compares
    // "email_address_id" and "phone_number_id" with the user's. Strategies that use no address,
    // such as a password, get just their name.
    QJsonObject factorJson(const QString &strategy, const Stand::UserRecord &user) const
    {
        QJsonObject factor {{QStringLiteral("strategy"), strategy}};
        if (strategy == QLatin1String("email_code") || strategy == QLatin1String("email_link")
            || strategy == QLatin1String("enterprise_sso")) {
            factor.insert(QStringLiteral("safe_identifier"), user.emailAddress.value);
            factor.insert(QStringLiteral("email_address_id"), user.emailAddress.id);
            factor.insert(QStringLiteral("primary"), true);
        } else if (strategy == QLatin1String("phone_code") && user.phoneNumber) {
            const QString phone = user.phoneNumber->value;
            // Masks all but the first two and last two characters: "+15550001234" has 12, so it
            // becomes "+1********34". The maximum keeps the count of stars from going below zero
            // for very short values.
            factor.insert(QStringLiteral("safe_identifier"),
                          phone.left(2) + QString(qMax(0, int(phone.size()) - 4), u'*')
                              + phone.right(2));
            factor.insert(QStringLiteral("phone_number_id"), user.phoneNumber->id);
        }
        return factor;
    }

    QJsonValue factorsJson(const QStringList &strategies, const Stand::UserRecord &user) const
    {
        QJsonArray factors;
        for (const QString &strategy : strategies)
            factors.append(factorJson(strategy, user));
        return factors;
    }

    // No verification is reported as null. The code itself is left out of the reply; it can be
    // found in sentCodes alone.
    static QJsonValue verificationJson(const std::optional<Stand::Verification> &verification)
    {
        if (!verification)
            return QJsonValue::Null;
        QJsonObject out {{QStringLiteral("object"), QStringLiteral("verification")},
                         {QStringLiteral("status"), verification->status},
                         {QStringLiteral("strategy"), verification->strategy},
                         {QStringLiteral("attempts"), 0},
                         {QStringLiteral("external_verification_redirect_url"),
                          verification->externalUrl ? QJsonValue(
                              QString::fromUtf8(verification->externalUrl->toEncoded()))
                                                    : QJsonValue(QJsonValue::Null)}};
        // The status "transferable" is set by getSignIn when the provider's address has no
        // account. The error code tells the application that it may go on with a sign-up.
        if (verification->status == QLatin1String("transferable"))
            out.insert(
                QStringLiteral("error"),
                QJsonObject {{QStringLiteral("code"), QStringLiteral("external_account_not_found")},
                             {QStringLiteral("message"),
                              QStringLiteral("The External Account was not found.")}});
        return out;
    }

    // A sign-in without a user, such as an external one still waiting for its provider, reports
    // null for both factor lists. The second list is also null until the status asks for such a
    // factor, and for a device check it holds the account's device verification factors.
    QJsonObject signInJson(const Stand::SignInRecord &signIn)
    {
        const Stand::UserRecord *user = m_auth.userById(signIn.userId.value_or(QString()));
        QJsonValue second = QJsonValue::Null;
        if (user
            && (signIn.status == QLatin1String("needs_second_factor")
                || signIn.status == QLatin1String("needs_client_trust")))
            second = factorsJson(secondFactors(signIn, *user), *user);
        return QJsonObject {
            {QStringLiteral("object"), QStringLiteral("sign_in_attempt")},
            {QStringLiteral("id"), signIn.id},
            {QStringLiteral("status"), signIn.status},
            {QStringLiteral("identifier"), optionalText(signIn.identifier)},
            {QStringLiteral("supported_first_factors"),
             user ? factorsJson(user->account.firstFactors, *user) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("supported_second_factors"), second},
            {QStringLiteral("first_factor_verification"), verificationJson(signIn.firstFactor)},
            {QStringLiteral("second_factor_verification"), verificationJson(signIn.secondFactor)},
            {QStringLiteral("created_session_id"), optionalText(signIn.createdSessionId)}};
    }

    QJsonObject signUpJson(const Stand::SignUpRecord &signUp) const
    {
        // A finished sign-up reports nothing missing, without asking the settings again: they may
        // have changed since, and missingFields adds the required ones regardless.
        const bool complete = signUp.status == QLatin1String("complete");
        QJsonArray unverified;
        if (!signUp.emailVerified)
            unverified.append(QStringLiteral("email_address"));
        const QJsonObject emailVerification {
            {QStringLiteral("status"),
             signUp.emailVerified ? QStringLiteral("verified") : QStringLiteral("unverified")},
            {QStringLiteral("strategy"), QStringLiteral("email_code")}};
        return QJsonObject {
            {QStringLiteral("object"), QStringLiteral("sign_up_attempt")},
            {QStringLiteral("id"), signUp.id},
            {QStringLiteral("status"), signUp.status},
            {QStringLiteral("email_address"), signUp.email},
            {QStringLiteral("unverified_fields"), unverified},
            {QStringLiteral("missing_fields"),
             complete ? QJsonArray() : QJsonArray::fromStringList(missingFields(signUp))},
            {QStringLiteral("verifications"),
             QJsonObject {{QStringLiteral("email_address"), emailVerification}}},
            {QStringLiteral("created_session_id"), optionalText(signUp.createdSessionId)},
            {QStringLiteral("created_user_id"), optionalText(signUp.createdUserId)}};
    }

    // An account has a password if either the text or a digest of it is present, so both are
    // tested. "two_factor_enabled" follows from the list of second factors and does not count the
    // device check.
    QJsonObject userJson(const Stand::UserRecord &user) const
    {
        const QJsonObject email {{QStringLiteral("object"), QStringLiteral("email_address")},
                                 {QStringLiteral("id"), user.emailAddress.id},
                                 {QStringLiteral("email_address"), user.emailAddress.value}};
        return QJsonObject {
            {QStringLiteral("object"), QStringLiteral("user")},
            {QStringLiteral("id"), user.account.id},
            {QStringLiteral("primary_email_address_id"), user.emailAddress.id},
            {QStringLiteral("email_addresses"), QJsonArray {email}},
            {QStringLiteral("two_factor_enabled"), !user.account.secondFactors.isEmpty()},
            {QStringLiteral("password_enabled"),
             user.account.password || user.account.passwordDigest}};
    }

    // A session whose user cannot be found is still reported, with "user" as null.
    QJsonObject sessionJson(const Stand::SessionRecord &session)
    {
        const Stand::UserRecord *user = m_auth.userById(session.userId);
        return QJsonObject {
            {QStringLiteral("object"), QStringLiteral("session")},
            {QStringLiteral("id"), session.id},
            {QStringLiteral("status"), session.status},
            {QStringLiteral("user"), user ? QJsonValue(userJson(*user)) : QJsonValue::Null}};
    }

    // Puts the client together from the separate records: its active sessions, found by client id,
    // and its latest sign-in and sign-up, found by their ids. A new client has neither, so both
    // lookups miss and give null. A finished sign-in is still reported, with its
    // "created_session_id", until another one replaces it.
    QJsonObject clientJson(const Stand::ClientRecord &client)
    {
        QJsonArray sessions;
        for (const Stand::SessionRecord &session : std::as_const(m_auth.sessions)) {
            if (session.clientId == client.id && session.status == QLatin1String("active"))
                sessions.append(sessionJson(session));
        }
        const auto signIn = m_auth.signIns.constFind(client.signInId);
        const auto signUp = m_auth.signUps.constFind(client.signUpId);
        return QJsonObject {{QStringLiteral("object"), QStringLiteral("client")},
                            {QStringLiteral("id"), client.id},
                            {QStringLiteral("sessions"), sessions},
                            {QStringLiteral("sign_in"),
                             signIn == m_auth.signIns.constEnd() ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(signInJson(*signIn))},
                            {QStringLiteral("sign_up"),
                             signUp == m_auth.signUps.constEnd() ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(signUpJson(*signUp))},
                            {QStringLiteral("last_active_session_id"),
                             client.lastActiveSessionId.isEmpty()
                                 ? QJsonValue(QJsonValue::Null)
                                 : QJsonValue(client.lastActiveSessionId)}};
    }

    // Both are references into the server's state, which has to outlive this object and the routes
    // that hold it.
    CloudState &m_state;
    Stand &m_auth;
};

} // namespace

void registerAuthRoutes(LocalCloudServer &server)
{
    // Each route's function holds a share of this one object, so it lives as long as any of them
    // does, after this function has returned.
    auto routes = std::make_shared<AuthRoutes>(server.state());
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    // For the routes that need an existing client; they all pass through clientCall. The outer
    // lambda may capture by reference, as it is used just within this function, but the inner one
    // is kept by the router and so copies `routes` and `handler`.
    const auto add = [&](const QByteArray &method, const QString &pattern,
                         AuthRoutes::ClientHandler handler) {
        router.add(
            method, pattern, [routes, handler](R r, C) { return routes->clientCall(r, handler); },
            Access::Public);
    };
    // These three are added directly because they must work without a client, which clientCall
    // would answer with 401.
    router.add(
        "GET", QStringLiteral("/v1/environment"),
        [routes](R r, C) { return routes->environment(r); }, Access::Public);
    router.add(
        "GET", QStringLiteral("/v1/client"), [routes](R r, C) { return routes->getClient(r); },
        Access::Public);
    router.add(
        "POST", QStringLiteral("/v1/client"), [routes](R r, C) { return routes->createClient(r); },
        Access::Public);
    // The names in braces are the ones the handlers ask for: signInOf and signUpOf read "id",
    // activeSessionOf reads "sid" and providerPage reads "provider". Renaming one here without the
    // other breaks the lookup.
    add("POST", QStringLiteral("/v1/client/sign_ins"), &AuthRoutes::createSignIn);
    add("GET", QStringLiteral("/v1/client/sign_ins/{id}"), &AuthRoutes::getSignIn);
    add("POST", QStringLiteral("/v1/client/sign_ins/{id}/prepare_first_factor"),
        &AuthRoutes::prepareFirstFactor);
    add("POST", QStringLiteral("/v1/client/sign_ins/{id}/attempt_first_factor"),
        &AuthRoutes::attemptFirstFactor);
    add("POST", QStringLiteral("/v1/client/sign_ins/{id}/prepare_second_factor"),
        &AuthRoutes::prepareSecondFactor);
    add("POST", QStringLiteral("/v1/client/sign_ins/{id}/attempt_second_factor"),
        &AuthRoutes::attemptSecondFactor);
    add("POST", QStringLiteral("/v1/client/sign_ups"), &AuthRoutes::createSignUp);
    add("GET", QStringLiteral("/v1/client/sign_ups/{id}"), &AuthRoutes::getSignUp);
    add("POST", QStringLiteral("/v1/client/sign_ups/{id}/prepare_verification"),
        &AuthRoutes::prepareVerification);
    add("POST", QStringLiteral("/v1/client/sign_ups/{id}/attempt_verification"),
        &AuthRoutes::attemptVerification);
    add("POST", QStringLiteral("/v1/client/sessions/{sid}/touch"), &AuthRoutes::touchSession);
    add("POST", QStringLiteral("/v1/client/sessions/{sid}/tokens"), &AuthRoutes::sessionToken);
    add("POST", QStringLiteral("/v1/client/sessions/{sid}/end"), &AuthRoutes::endSession);
    // Opened by a browser, so this route and the next skip the native check and the client token.
    // Their paths must match the URLs built in startExternal and prepareFirstFactor.
    router.add(
        "GET", QStringLiteral("/oauth/{provider}/authorize"),
        [routes](R r, C) { return routes->providerPage(r); }, Access::Public);
    router.add(
        "GET", QStringLiteral("/v1/verify"), [routes](R r, C) { return routes->emailLink(r); },
        Access::Public);
}

} // namespace LocalCloud
