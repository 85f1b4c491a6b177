#pragma once

#include "hosting/pages/hosted_outside_files.h"
#include "hosting/pages/hosted_page_state.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <memory>

// Downloads the outside files a page loads, one at a time, under the copy rules: each address
// vetted, its name resolved once and the connection made to a vetted address (the name kept for
// the Host header, SNI and the certificate), same-host redirects pinned the same way, the size
// cap enforced while reading, one time limit for each copy however many hops it takes, and a kind
// of file a page can carry.
namespace HostedOutsideFiles {

// Resolves a host name to its addresses; blocks, so it runs on a worker thread.
class HostResolving
{
public:
    virtual ~HostResolving() = default;
    virtual QList<QHostAddress> resolve(const QString &host) const = 0;
};

// The system's resolver.
class SystemHostResolver final : public HostResolving
{
public:
    QList<QHostAddress> resolve(const QString &host) const override;
};

struct DownloadSetup
{
    std::shared_ptr<const HostResolving> resolver = std::make_shared<SystemHostResolver>();
    std::shared_ptr<const AddressPolicy> policy = std::make_shared<AddressPolicy>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Times each copy as a whole, its redirects included.
    std::shared_ptr<TallowinKit::Sleeper> sleeper = std::make_shared<TallowinKit::SystemClock>();
};

struct Downloads
{
    // By the address's text as listed.
    QHash<QString, HostedPageTransformer::Copy> copies;
    QHash<QString, Refusal> refusals;
};

// Every listed address ends as a copy or a refusal. Never fails.
QCoro::Task<Downloads> download(QStringList urls, qint64 maxBytes, DownloadSetup setup = {});

} // namespace HostedOutsideFiles
