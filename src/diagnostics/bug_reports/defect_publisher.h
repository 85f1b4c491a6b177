#pragma once

#include "api/api_error.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

class APIClient;

// Why a defect filing was refused before the network.
enum class DefectError { AlreadyFiling, EncodingFailed };
QString errorDescription(DefectError error);

// Writes one human-filed defect against a board card as a "defect" object of the workspace.
// One filing at a time in the whole program: a second one while the first waits is refused at
// once. Main thread.
class DefectPublisher
{
public:
    struct Draft
    {
        QString cardObjectId;
        std::optional<QString> cardTaskType;
        qint64 criteriaTotal = 0;
        std::optional<QString> attributedAgentId;
        QString criterion; // as typed; trimmed here
        QString deliveredNote; // may be empty
        QString defectClass;
        QString severity;
        QString blamedStage;
        bool fromAcceptanceCriteria = true;
    };
    struct Filed
    {
        QString id;
        static std::optional<Filed> fromJson(const QJsonValue &value);
    };
    using Result = std::variant<Filed, DefectError, APIError>;
    // The text a failure shows; none for a success.
    static std::optional<QString> failureText(const Result &result);

    bool isFiling() const { return m_isFiling; }
    QCoro::Task<Result> file(APIClient &api, QString workspaceId, Draft draft);

    // "Defect: " and the first 80 characters of the trimmed criterion, else the class's label.
    static QString title(const Draft &draft);
    // The object sent to the server.
    static QJsonObject objectBody(const Draft &draft);

private:
    bool m_isFiling = false;
};
