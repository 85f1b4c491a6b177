#pragma once

#include "cloudflare_platform_status.h"

#include "tallowin_kit/duration.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <optional>

class ApplicationInfo;
class QNetworkAccessManager;
namespace TallowinKit {
class Sleeper;
}

// Reads the platform's public status page (three documents) and reduces it to one status. It
// keeps nothing between reads; no failure leaves it: every failure reads as no status.
class CloudflareStatusAdapter final
{
public:
    static inline const QString defaultStatusPageURL
        = QStringLiteral("https://www.cloudflarestatus.com");
    static constexpr TallowinKit::Milliseconds requestTimeout {10'000};

    // The status page's root: the configured key, else the provider's public page.
    static QUrl statusPageURL(const ApplicationInfo &info);

    // `session` sends the requests; the time-out runs on `sleeper`.
    CloudflareStatusAdapter(QUrl baseURL, QNetworkAccessManager &session,
                            TallowinKit::Sleeper &sleeper);

    const QUrl &baseURL() const { return m_baseURL; }

    // One reading: only the overall status while it says all is well, else the components and
    // unresolved incidents read together. None when the status or the components fail.
    QCoro::Task<std::optional<CloudflarePlatformStatus>> fetch() const;

    // The body of one document below the root; none for a transport error, a time-out or a
    // status outside 200…299. The reply is ended when the session goes.
    static QCoro::Task<std::optional<QByteArray>>
    getDocument(QPointer<QNetworkAccessManager> session, TallowinKit::Sleeper *sleeper,
                QUrl baseURL, QString path);

private:
    QUrl m_baseURL;
    QPointer<QNetworkAccessManager> m_session;
    TallowinKit::Sleeper *m_sleeper;
};
