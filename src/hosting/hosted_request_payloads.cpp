/*
 * Turns event payloads into checked stamps and builds the receipt event that goes the other way.
 * Both parsers find their member object with stampObject(), then test member by member and return
 * none at the first required one that is absent or malformed. A request is judged more leniently
 * than a receipt: its visibility may be absent, and a malformed parent or project id is dropped
 * instead of sinking the stamp. receiptPayload() writes the member names that hostedReceiptStamp()
 * reads, so the two must change together.
 */
#include "hosted_request_payloads.h"

#include "tallowin_kit/text_rules.h"

#include "hosted_path_rules.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

using TallowinKit::JSONValue;

// Shared by both parsers and compiled once. Hex digits must be lowercase.
const QRegularExpression &projectIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^hp_[0-9a-f]{32}$"));
    return pattern;
}

bool matches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

int characterCount(const QString &text)
{
    // Counts what a reader sees as characters, not UTF-16 units: "e" followed by a combining
    // accent is two units but has its next boundary at 2, so it counts as 1. At the end
    // toNextBoundary() returns -1, which also makes an empty text 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Cleaned and trimmed, 1 to 80 characters; none otherwise.
std::optional<QString> cleanName(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    // Invisible characters go first, so spaces they were shielding at either end are trimmed too,
    // and a name made of nothing else ends up empty and is refused.
    const QString name = removingInvisibles(*raw).trimmed();
    const int length = characterCount(name);
    if (length < 1 || length > 80)
        return std::nullopt;
    return name;
}

// The member object under `key` of a non-empty payload object.
std::optional<JSONValue> stampObject(const std::optional<JSONValue> &payload, const QString &key)
{
    if (!payload || !payload->isObject())
        return std::nullopt;
    const std::optional<JSONValue::Object> members = payload->objectDictionary();
    if (!members || members->isEmpty())
        return std::nullopt;
    std::optional<JSONValue> stamp = (*payload)[key];
    if (!stamp || !stamp->isObject())
        return std::nullopt;
    return stamp;
}

// port() is -1 when the address names no port, so even an explicit 443 is refused. Path and query
// are not looked at.
bool isBareHttpsAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userName().isEmpty()
        && url.password().isEmpty() && url.port() == -1 && !url.host().isEmpty();
}

} // namespace

QString removingInvisibles(const QString &text)
{
    QList<char32_t> kept;
    // Works on whole code points, so a character outside the 16-bit range is judged as one and not
    // as two surrogate halves.
    for (const char32_t scalar : text.toUcs4()) {
        if (!isInvisibleCharacter(scalar))
            kept.append(scalar);
    }
    return TallowinKit::TextRules::textOfCodePoints(kept.constData(), kept.size());
}

// A test of the text alone; whether the folder exists and where its links lead is for
// HostedPublishCenter::checkedFolder(). The limit of 512 is in UTF-16 units and includes trailing
// slashes.
std::optional<QString> validatedRequestDirectory(const std::optional<QString> &dir)
{
    if (!dir || dir->isEmpty() || dir->size() > 512 || dir->startsWith(u'/')
        || dir->startsWith(u'~') || dir->contains(u'\\') || dir->contains(QChar(0)))
        return std::nullopt;
    QString folder = *dir;
    // Trailing slashes would give empty parts in the split below. "build/out//" becomes
    // "build/out" and passes, while "build//out" still has an empty part in the middle and is
    // refused.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    for (const QString &part : folder.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return folder;
}

std::optional<HostedProjectRequestStamp>
hostedRequestStamp(const std::optional<TallowinKit::JSONValue> &payload)
{
    const std::optional<JSONValue> request
        = stampObject(payload, QStringLiteral("hosted_project_request"));
    if (!request)
        return std::nullopt;
    const std::optional<QString> dir
        = validatedRequestDirectory(TallowinKit::stringMember(request, QStringLiteral("dir")));
    if (!dir)
        return std::nullopt;
    const std::optional<QString> name
        = cleanName(TallowinKit::stringMember(request, QStringLiteral("name")));
    if (!name)
        return std::nullopt;
    // An absent visibility means private, but an unknown one refuses the request instead of
    // falling back to this.
    HostedVisibility visibility = HostedVisibility::Private;
    if (const auto asked = TallowinKit::stringMember(request, QStringLiteral("visibility"))) {
        const std::optional<HostedVisibility> known = hostedVisibilityFromText(*asked);
        if (!known)
            return std::nullopt;
        visibility = *known;
    }
    static const QRegularExpression eventIdPattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    std::optional<QString> parent
        = TallowinKit::stringMember(request, QStringLiteral("parent_event_id"));
    // The request stays valid without its parent, but consider() then passes it over and it waits
    // for the panel.
    if (parent && !matches(eventIdPattern, *parent))
        parent.reset();
    std::optional<QString> project
        = TallowinKit::stringMember(request, QStringLiteral("project_id"));
    // Without the id, sheetTarget() treats the request as one for a new project.
    if (project && !matches(projectIdPattern(), *project))
        project.reset();
    return HostedProjectRequestStamp {*dir, *name, visibility, parent, project};
}

std::optional<HostedProjectReceiptStamp>
hostedReceiptStamp(const std::optional<TallowinKit::JSONValue> &payload)
{
    const std::optional<JSONValue> receipt = stampObject(payload, QStringLiteral("hosted_project"));
    if (!receipt || receipt->objectDictionary().value_or(JSONValue::Object {}).isEmpty())
        return std::nullopt;
    const auto projectId = TallowinKit::stringMember(receipt, QStringLiteral("project_id"));
    if (!projectId || !matches(projectIdPattern(), *projectId))
        return std::nullopt;
    static const QRegularExpression deploymentPattern(QStringLiteral("^dep_[0-9a-f]{32}$"));
    const auto deploymentId = TallowinKit::stringMember(receipt, QStringLiteral("deployment_id"));
    if (!deploymentId || !matches(deploymentPattern, *deploymentId))
        return std::nullopt;
    const std::optional<QString> name
        = cleanName(TallowinKit::stringMember(receipt, QStringLiteral("name")));
    if (!name)
        return std::nullopt;
    const auto address = TallowinKit::stringMember(receipt, QStringLiteral("url"));
    if (!address)
        return std::nullopt;
    // Strict mode makes a malformed address invalid where the default mode would try to repair it;
    // isBareHttpsAddress() then refuses it.
    const QUrl url(*address, QUrl::StrictMode);
    if (!isBareHttpsAddress(url))
        return std::nullopt;
    const auto visibilityText = TallowinKit::stringMember(receipt, QStringLiteral("visibility"));
    // No default here, unlike in a request: a receipt has to say who can see the project.
    const std::optional<HostedVisibility> visibility
        = visibilityText ? hostedVisibilityFromText(*visibilityText) : std::nullopt;
    if (!visibility)
        return std::nullopt;
    return HostedProjectReceiptStamp {*projectId, *deploymentId, *name, url, *visibility};
}

// The address is written fully encoded, a form that the strict parsing in hostedReceiptStamp() can
// read back.
QJsonObject receiptPayload(const HostedProjectReceiptStamp &receipt)
{
    return {{QStringLiteral("project_id"), receipt.projectId},
            {QStringLiteral("deployment_id"), receipt.deploymentId},
            {QStringLiteral("name"), receipt.name},
            {QStringLiteral("url"), receipt.url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("visibility"), hostedVisibilityText(receipt.visibility)}};
}

QJsonObject receiptEventBody(const HostedProjectReceiptStamp &receipt,
                             const HostedReceiptRequest &request)
{
    // The line of text repeats the name, visibility and address, so the message says the same with
    // or without its hosted_project member.
    const QString text = QStringLiteral("Published ") + receipt.name + QStringLiteral(" (")
        + hostedVisibilityText(receipt.visibility) + QStringLiteral("): ")
        + receipt.url.toString(QUrl::FullyEncoded);
    // parent_id puts the receipt in the request's thread, and the mention names the agent that
    // asked.
    QJsonObject body {{QStringLiteral("topic"), QStringLiteral("agent.message")},
                      {QStringLiteral("type"), QStringLiteral("human.message")},
                      {QStringLiteral("payload"),
                       QJsonObject {{QStringLiteral("text"), text},
                                    {QStringLiteral("mentions"), QJsonArray {request.agentId}},
                                    {QStringLiteral("hosted_project"), receiptPayload(receipt)}}},
                      {QStringLiteral("parent_id"), request.requestEventId}};
    // Without a scope the member is left out rather than written as null.
    if (request.roomScopeId)
        body.insert(QStringLiteral("subject_object_id"), *request.roomScopeId);
    return body;
}

bool isHostedProjectLink(const QUrl &url, const QString &hostingDomain)
{
    if (!isBareHttpsAddress(url))
        return false;
    const QString host = url.host().toLower();
    // The leading dot is part of the suffix, so the match starts at a label boundary. With the
    // domain "pages.test", the host "demo.pages.test" leaves the label "demo" (15 - 11 = 4
    // characters), while "mypages.test" and the bare domain are refused.
    const QString suffix = u'.' + hostingDomain.toLower();
    if (!host.endsWith(suffix))
        return false;
    const QString label = host.left(host.size() - suffix.size());
    const qsizetype bytes = label.toUtf8().size();
    // 63 bytes is the DNS limit for one label, and a label may not begin or end with a hyphen.
    if (bytes < 1 || bytes > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    // A dot is not in the set, so exactly one label may precede the domain: "a.b" is refused.
    // Uppercase needs no mention, as the host was lowered above.
    return std::all_of(label.cbegin(), label.cend(), [](QChar c) {
        return c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}
