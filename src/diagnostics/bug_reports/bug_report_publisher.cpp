/*
 * Turns a filing into two requests that must run in this order: the snapshot goes up as an
 * artifact, and the reference that comes back is put into the body of the object created next. A
 * flag held for the whole run refuses a second filing while the first is waiting on the network.
 * The outcome, success or either sort of failure, comes back as one variant, which failureText
 * turns into words for the person.
 */
#include "bug_report_publisher.h"

#include "api/api_client.h"
#include "api/artifact_ref.h"
#include "bug_claim.h"
#include "bug_report_buffer.h"
#include "foundation/json_decoding.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

Q_LOGGING_CATEGORY(lcBugReport, "com.tallowin.desktop.bugreport")

namespace {

constexpr qsizetype titleCharacters = 80;

// Builds the body of the second request. The keys in the first block are always present, with
// "unlisted" and an empty summary standing in for a missing claim. The claim's agent and time and
// the subject's keys are left out, not sent as null, when there is nothing to put in them.
QJsonObject objectBody(const BugReportPublisher::Filing &filing, const ArtifactRef &artifact,
                       const BugSnapshot::Facts &facts)
{
    QJsonObject content {
        {QStringLiteral("local_id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("claim_kind"),
         filing.claim ? rawValue(filing.claim->kind) : QStringLiteral("unlisted")},
        {QStringLiteral("claim_summary"), filing.claim ? filing.claim->summary : QString()},
        {QStringLiteral("user_note"), filing.note},
        {QStringLiteral("artifact"), artifact.payloadObject()},
        {QStringLiteral("included_pty"), filing.includePTY},
        {QStringLiteral("app_version"), facts.appVersion},
        {QStringLiteral("build"), facts.build},
        {QStringLiteral("os_version"), facts.osVersion},
        {QStringLiteral("models"), QJsonArray::fromStringList(facts.models)}};
    if (filing.claim) {
        if (filing.claim->agentId)
            content.insert(QStringLiteral("claim_agent_id"), *filing.claim->agentId);
        content.insert(QStringLiteral("claim_at"), debugJSONDate(filing.claim->at));
    }
    if (const std::optional<BugReportSubject> &subject = filing.subject) {
        content.insert(QStringLiteral("subject_kind"), rawValue(subject->kind));
        content.insert(QStringLiteral("subject_id"), subject->id);
        content.insert(QStringLiteral("subject_voice"), rawValue(subject->voice));
        if (subject->agentId)
            content.insert(QStringLiteral("subject_agent_id"), *subject->agentId);
        if (subject->excerpt)
            content.insert(QStringLiteral("subject_excerpt"), *subject->excerpt);
        if (subject->text)
            content.insert(QStringLiteral("subject_text"), *subject->text);
    }
    return {{QStringLiteral("type"), QStringLiteral("bug_report")},
            {QStringLiteral("title"),
             BugReportPublisher::title(filing.note, filing.claim, filing.subject)},
            {QStringLiteral("content"), content}};
}

} // namespace

QString errorDescription(BugReportError error)
{
    if (error == BugReportError::AlreadyFiling)
        return QStringLiteral("A report is already being filed.");
    return QStringLiteral("Could not package the report.");
}

std::optional<BugReportPublisher::Filed>
BugReportPublisher::Filed::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Filed filed {reader.required<QString>(QLatin1String("id"))};
    return reader.finish(std::move(filed));
}

std::optional<QString> BugReportPublisher::failureText(const Result &result)
{
    if (const auto *refused = std::get_if<BugReportError>(&result))
        return errorDescription(*refused);
    if (const auto *failed = std::get_if<APIError>(&result)) {
        // A server error with no words of its own still says what failed.
        if (const QString own = failed->errorDescription(); !own.trimmed().isEmpty())
            return own;
        return QStringLiteral("Could not send the report: Request failed.");
    }
    // Only a Filed is left at this point, so there is no failure to show.
    return std::nullopt;
}

// Takes the first source that applies, in the order note, claim, subject. The note is trimmed here
// as well, so one of spaces alone counts as none and the claim gets its turn. A claim settles the
// title even when the subject has an excerpt too.
QString BugReportPublisher::title(const QString &note, const std::optional<BugClaim> &claim,
                                  const std::optional<BugReportSubject> &subject)
{
    const QString prefix = QStringLiteral("Bug: ");
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        return prefix + TallowinKit::TextRules::graphemePrefix(trimmed, titleCharacters);
    if (claim)
        return prefix + TallowinKit::TextRules::graphemePrefix(claim->summary, titleCharacters);
    if (subject && subject->excerpt && !subject->excerpt->isEmpty())
        return prefix + TallowinKit::TextRules::graphemePrefix(*subject->excerpt, titleCharacters);
    return QStringLiteral("Bug report");
}

// The filing and the facts are taken by value because the coroutine still needs them after it
// suspends. The API client and the publisher itself must live until the task ends; the buffer is
// read only before the first co_await.
QCoro::Task<BugReportPublisher::Result> BugReportPublisher::file(APIClient &api, Filing filing,
                                                                 const BugReportBuffer &buffer,
                                                                 BugSnapshot::Facts facts)
{
    // Nothing suspends between this test and the raising of the flag, so on the one thread two
    // calls can't both pass. A refused call returns before the guard below exists and so leaves
    // the running filing's flag alone.
    if (m_isFiling)
        co_return BugReportError::AlreadyFiling;
    m_isFiling = true;
    // Every way out lowers the flag again.
    struct Lowering
    {
        bool &flag;
        ~Lowering() { flag = false; }
    } lowering {m_isFiling};

    // Taken once, before the network: events that reach the buffer during the upload are not part
    // of the report.
    const BugSnapshot snapshot = BugSnapshot::of(buffer, facts, filing.at, filing.workspaceId,
                                                 filing.subject, filing.includePTY);
    const QByteArray bytes = snapshot.uploadBytes();
    if (bytes.isEmpty())
        co_return BugReportError::EncodingFailed;

    APIRequest upload;
    upload.method = HTTPMethod::Post;
    // The file name is built from the filing's own time, which the snapshot carries, and not from
    // the moment of the upload.
    upload.path = TallowinKit::workspacePath(filing.workspaceId)
        + QStringLiteral("/artifacts?filename=")
        + TallowinKit::percentEncoded(BugSnapshot::fileName(snapshot.at));
    upload.body = bytes;
    APIResult<ArtifactRef> uploaded = co_await api.requestData<ArtifactRef>(std::move(upload));
    // Without an artifact there is nothing for the object to name, so the filing ends here and no
    // object is created.
    if (!uploaded)
        co_return uploaded.error();

    const QJsonObject body = objectBody(filing, uploaded.value(), facts);
    APIRequest create = APIRequest::withJson(
        HTTPMethod::Post,
        TallowinKit::workspacePath(filing.workspaceId) + QStringLiteral("/objects"), body);
    APIResult<Filed> created = co_await api.requestData<Filed>(std::move(create));
    // The artifact is already uploaded at this point. Filing again starts over with a new snapshot
    // and a new upload.
    if (!created) {
        qCCritical(lcBugReport).noquote()
            << "file bug report failed:" << created.error().errorDescription();
        co_return created.error();
    }
    // The line holds the new id, the claim's kind, the output choice and the upload's size, but
    // none of the note or the evidence.
    qCInfo(lcBugReport).noquote() << "filed bug report" << created.value().id
                                  << QStringLiteral("claim=%1")
                                         .arg(filing.claim ? rawValue(filing.claim->kind)
                                                           : QStringLiteral("unlisted"))
                                  << (filing.includePTY ? "pty=true" : "pty=false")
                                  << QStringLiteral("bytes=%1").arg(bytes.size());
    co_return created.value();
}
