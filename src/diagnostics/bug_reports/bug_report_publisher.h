#pragma once

#include "agents/ports/terminal_recorders.h"
#include "api/api_error.h"
#include "bug_report_subject.h"
#include "bug_snapshot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

class APIClient;
class BugReportBuffer;

// Why a filing was refused before the network.
enum class BugReportError { AlreadyFiling, EncodingFailed };
QString errorDescription(BugReportError error);

// Files a bug report into a workspace: the snapshot uploaded as an artifact, then a "bug_report"
// object that names it. One filing at a time in the process; a second is refused at once. The
// buffer is read, never changed. Main thread.
class BugReportPublisher
{
public:
    struct Filed
    {
        QString id;
        static std::optional<Filed> fromJson(const QJsonValue &value);
    };
    using Result = std::variant<Filed, BugReportError, APIError>;
    // The text a failure shows; none for a success.
    static std::optional<QString> failureText(const Result &result);

    struct Filing
    {
        QString workspaceId;
        std::optional<BugClaim> claim;
        std::optional<BugReportSubject> subject;
        // Trimmed by the sheet.
        QString note;
        bool includePTY = true;
        QDateTime at;
    };

    bool isFiling() const { return m_isFiling; }
    QCoro::Task<Result> file(APIClient &api, Filing filing, const BugReportBuffer &buffer,
                             BugSnapshot::Facts facts);

    // "Bug: " and the first 80 characters of the note, else of the claim's summary, else of the
    // subject's excerpt; "Bug report" without any.
    static QString title(const QString &note, const std::optional<BugClaim> &claim,
                         const std::optional<BugReportSubject> &subject);

private:
    bool m_isFiling = false;
};
