/*
 * Fetches an XML update feed, picks the newest item above the running version and keeps the result
 * as text for display. The checker does one fetch, parse and decision per call and reports
 * failures as an outcome; the controller decides when to check. Automatic checks run in a
 * coroutine loop held by a cancellation token, while a user's check goes straight to the same
 * runCheck. Without a configured feed and key there is no checker, and each entry point tests for
 * that before it starts a check.
 */
#include "update_controller.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QXmlStreamReader>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Elements and attributes are matched by this URI, so the prefix the feed binds to it does not
// matter.
const QString sparkleNamespace
    = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Takes each run of digits as one number and drops the rest: "1.2.10" gives 1, 2, 10 and "2.0b3"
// gives 2, 0, 3. A text without digits gives an empty list, and a run too long for 64 bits counts
// as 0.
QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(version); it.hasNext();)
        parts.append(it.next().captured().toLongLong());
    return parts;
}

} // namespace

// Returns nothing when the feed cannot be read, which is not the same as an empty list: a channel
// without usable items is a valid feed that offers no update.
std::optional<QList<UpdateFeedChecker::Item>> UpdateFeedChecker::parseFeed(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QList<Item> items;
    std::optional<Item> item;
    bool sawChannel = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            const bool sparkle = reader.namespaceUri() == sparkleNamespace;
            if (name == QLatin1String("channel"))
                sawChannel = true;
            else if (name == QLatin1String("item"))
                item = Item {};
            else if (item && sparkle && name == QLatin1String("version"))
                item->version = reader.readElementText().trimmed();
            else if (item && sparkle && name == QLatin1String("shortVersionString"))
                item->displayVersion = reader.readElementText().trimmed();
            else if (item && !sparkle && name == QLatin1String("link"))
                item->link = QUrl(reader.readElementText().trimmed());
            else if (item && name == QLatin1String("enclosure")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                // The enclosure's attributes only fill what is still empty, while the element
                // branches above assign outright. A version element therefore wins whether it
                // comes before or after the enclosure.
                if (item->version.isEmpty())
                    item->version = attributes.value(sparkleNamespace, "version").toString();
                if (item->displayVersion.isEmpty())
                    item->displayVersion
                        = attributes.value(sparkleNamespace, "shortVersionString").toString();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            if (item->displayVersion.isEmpty())
                item->displayVersion = item->version;
            // An item without a version cannot be compared, so it is dropped; the rest of the feed
            // still counts.
            if (!item->version.isEmpty())
                items.append(*item);
            item.reset();
        }
    }
    // An XML error late in the document discards the items already collected too, so a truncated
    // feed is reported as a failure.
    if (reader.hasError() || !sawChannel)
        return std::nullopt;
    return items;
}

// Compares number by number, with missing parts as 0: "1.10" is above "1.9", and "1.2" equals
// "1.2.0". Returns -1, 0 or 1.
int UpdateFeedChecker::compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionParts(a);
    const QList<qint64> right = versionParts(b);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qint64 l = i < left.size() ? left[i] : 0;
        const qint64 r = i < right.size() ? right[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

UpdateFeedChecker::Outcome UpdateFeedChecker::decide(const QList<Item> &items,
                                                     const QString &running)
{
    // Feed order does not matter: with 1.4 running, items 1.3, 1.6 and 1.5 give 1.6. Both
    // comparisons are strict, so among equal versions the first one listed stays.
    std::optional<Item> newest;
    for (const Item &item : items) {
        if (compareVersions(item.version, running) > 0
            && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = item;
    }
    if (!newest)
        return {Outcome::Kind::NoUpdate, std::nullopt, {}};
    return {Outcome::Kind::UpdateFound, newest, {}};
}

UpdateFeedChecker::UpdateFeedChecker(QNetworkAccessManager &network, QUrl feed,
                                     QString runningVersion)
    : m_network(network)
    , m_feed(std::move(feed))
    , m_running(std::move(runningVersion))
{ }

QCoro::Task<UpdateFeedChecker::Outcome> UpdateFeedChecker::check()
{
    QNetworkRequest request(m_feed);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Owned by the coroutine frame, so the reply lives across the wait and is deleted on every way
    // out.
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    co_await qCoro(reply.get()).waitForFinished();
    if (reply->error() != QNetworkReply::NoError)
        co_return Outcome {Outcome::Kind::Failed, std::nullopt, reply->errorString()};
    const std::optional<QList<Item>> items = parseFeed(reply->readAll());
    if (!items)
        co_return Outcome {Outcome::Kind::Failed, std::nullopt,
                           QStringLiteral("The update feed could not be read.")};
    co_return decide(*items, m_running);
}

// A key that still starts with REPLACE_ counts as not set, just like an empty one.
bool UpdateController::isConfigured(const ApplicationInfo &info)
{
    const std::optional<QString> feed = info.value(ApplicationInfo::feedURLKey);
    const std::optional<QString> key = info.value(ApplicationInfo::publicEDKeyKey);
    return feed && !feed->isEmpty() && key && !key->isEmpty()
        && !key->startsWith(QLatin1String("REPLACE_"));
}

UpdateController::UpdateController(const ApplicationInfo &info, QNetworkAccessManager &network,
                                   TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                   QObject *parent)
    : QObject(parent)
    , m_configured(isConfigured(info))
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_automaticallyChecks(info.boolValue(ApplicationInfo::automaticChecksKey).value_or(true))
{
    // runCheck dereferences the checker without a test, so it may only be reached when
    // m_configured is true. A missing bundle version becomes an empty text, which compares as 0.
    if (m_configured)
        m_checker.emplace(network, QUrl(*info.value(ApplicationInfo::feedURLKey)),
                          info.value(ApplicationInfo::bundleVersionKey).value_or(QString()));
}

UpdateController::~UpdateController()
{
    if (m_loop)
        m_loop->cancel();
}

void UpdateController::setAutomaticallyChecks(bool on)
{
    if (m_automaticallyChecks == on)
        return;
    m_automaticallyChecks = on;
    Q_EMIT automaticallyChecksChanged();
    // The old loop is cancelled before a new one gets its own token. A check already under way is
    // not stopped by this and still stores its result.
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    if (on && m_configured) {
        m_loop = TallowinKit::Cancellation::create();
        automaticLoop(m_loop);
    }
}

std::optional<QString> UpdateController::lastCheckedText() const
{
    if (!m_configured || !m_lastCheck)
        return std::nullopt;
    // The divisions round down: 59 seconds is "just now", 7199 seconds is "1 hours ago". A clock
    // set back gives a negative number, which also reads "just now".
    const qint64 seconds = m_lastCheck->secsTo(m_clock.now());
    QString ago;
    if (seconds < 60)
        ago = QStringLiteral("just now");
    else if (seconds < 3600)
        ago = QStringLiteral("%1 minutes ago").arg(seconds / 60);
    else if (seconds < 86400)
        ago = QStringLiteral("%1 hours ago").arg(seconds / 3600);
    else
        ago = QStringLiteral("%1 days ago").arg(seconds / 86400);
    return QStringLiteral("Last checked ") + ago;
}

void UpdateController::start()
{
    // One launch check per run.
    if (!m_configured || m_launchCheckRequested || !m_automaticallyChecks)
        return;
    // Stays set for the rest of the run, so later calls do nothing.
    m_launchCheckRequested = true;
    m_loop = TallowinKit::Cancellation::create();
    automaticLoop(m_loop);
}

void UpdateController::checkForUpdates()
{
    if (!m_configured) {
        setLastResult(notConfiguredText);
        return;
    }
    setChecking(true);
    // Clearing the old text first means the same answer twice in a row still emits a change.
    setLastResult(std::nullopt);
    // The task starts at once, and dropping it does not cancel it.
    runCheck(true);
}

QCoro::Task<> UpdateController::automaticLoop(TallowinKit::CancellationToken token)
{
    // The controller may be destroyed while the coroutine is suspended, so members are used again
    // only after this pointer has been tested.
    QPointer<UpdateController> self = this;
    while (self && !token->isCancelled()) {
        co_await runCheck(false);
        if (!self || token->isCancelled())
            co_return;
        co_await m_sleeper.sleep(checkInterval, token);
    }
}

QCoro::Task<> UpdateController::runCheck(bool userInitiated)
{
    QPointer<UpdateController> self = this;
    const UpdateFeedChecker::Outcome outcome = co_await m_checker->check();
    if (!self)
        co_return;
    // Set whatever the outcome, so a failed check also counts as the last one.
    m_lastCheck = m_clock.now();
    setChecking(false);
    switch (outcome.kind) {
    case UpdateFeedChecker::Outcome::Kind::UpdateFound:
        setLastResult(QStringLiteral("Version ") + outcome.item->displayVersion
                      + QStringLiteral(" is available."));
        // An automatic check only changes the result text; the announcement is kept for a check
        // the user asked for.
        if (userInitiated)
            Q_EMIT updateAnnounced(*outcome.item);
        break;
    case UpdateFeedChecker::Outcome::Kind::NoUpdate:
        setLastResult(upToDateText);
        break;
    case UpdateFeedChecker::Outcome::Kind::Failed:
        setLastResult(outcome.error);
        break;
    }
}

void UpdateController::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    Q_EMIT isCheckingChanged();
}

void UpdateController::setLastResult(std::optional<QString> text)
{
    if (m_lastResult == text)
        return;
    m_lastResult = std::move(text);
    Q_EMIT lastResultChanged();
}

// Gives "1.4 (52)" for version 1.4 and build 52, with "?" in place of a missing value.
QString appVersionString(const ApplicationInfo &info)
{
    const QString shortVersion = info.value(ApplicationInfo::shortVersionKey).value_or("?");
    const QString build = info.value(ApplicationInfo::bundleVersionKey).value_or("?");
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}
