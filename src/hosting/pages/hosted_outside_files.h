#pragma once

#include "hosting/hosted_page_report.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The rules by which files a page loads from other sites may be copied into the published page:
// only secure addresses on the public network, the same host after redirects, and kinds of file
// a page can carry. Pure; any thread.
namespace HostedOutsideFiles {

// Why no copy of an outside file was made.
enum class Refusal { NotSecure, PrivateNetwork, WrongType, TooLarge, Failed };

// The text the publish sheet shows beside the file.
QString refusalText(Refusal refusal);
std::optional<Refusal> refusalFromText(const QString &text);

// The address rule: none when the address may be fetched (a name is judged later by the
// addresses it resolves to).
std::optional<Refusal> refusal(const QUrl &url);

// The naming rule: the extension a copy gets from its address and the served type, or none
// when it is not a kind of file a page can carry.
std::optional<QString> copyExtension(const QUrl &url, const QString &contentType);

// Which addresses may be fetched: the address rule and the test of each resolved address.
// Tests admit their loopback server through a policy of their own.
class AddressPolicy
{
public:
    virtual ~AddressPolicy() = default;
    virtual std::optional<Refusal> refusal(const QUrl &url) const;
    // A resolved address as numeric text, its zone cut off.
    virtual bool isPrivate(const QString &numericAddress) const;

    static const AddressPolicy &standard();
};

// The redirect rule: only to an address the policy admits, on the same host.
bool redirectAllowed(const QUrl &from, const QUrl &to,
                     const AddressPolicy &policy = AddressPolicy::standard());

// The report with every refused address's "won't work" line saying why no copy was made, and
// the refused addresses no longer downloadable.
HostedPageTransformer::Report annotate(HostedPageTransformer::Report report,
                                       const QHash<QString, Refusal> &refused);

} // namespace HostedOutsideFiles

// Whether a numeric address (IPv4 dotted quad or IPv6 text) is outside the public network; a
// text that is neither is not.
bool isPrivateAddress(const QString &text);
// The IPv4 address as a number, first octet most significant.
bool isPrivateIPv4(quint32 address);
bool isPrivateIPv6(const std::array<quint8, 16> &address);
