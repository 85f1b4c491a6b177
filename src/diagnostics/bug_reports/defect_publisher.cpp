/*
 * Builds a defect object from a draft and posts it to the workspace's objects path. file() raises
 * the filing flag, encodes objectBody(), waits for the server and answers with a variant: the new
 * object's id, a local refusal or the API error. failureText() turns the latter two into words.
 * The flag belongs to the instance and stays raised across the network wait.
 */
#include "defect_publisher.h"

#include "api/api_client.h"
#include "defect_labels.h"
#include "foundation/json_decoding.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcDefect, "com.tallowin.desktop.defect")

constexpr qsizetype defectTitleCharacters = 80;

} // namespace

QString errorDescription(DefectError error)
{
    if (error == DefectError::AlreadyFiling)
        return QStringLiteral("A defect is already being filed.");
    return QStringLiteral("Could not package the defect.");
}

std::optional<DefectPublisher::Filed> DefectPublisher::Filed::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    Filed filed {reader.required<QString>(QLatin1String("id"))};
    return reader.finish(std::move(filed));
}

std::optional<QString> DefectPublisher::failureText(const Result &result)
{
    if (const auto *refused = std::get_if<DefectError>(&result))
        return errorDescription(*refused);
    if (const auto *error = std::get_if<APIError>(&result))
        return error->errorDescription();
    return std::nullopt;
}

QString DefectPublisher::title(const Draft &draft)
{
    // A criterion of blanks alone counts as none, so the title then falls back to the category
    // label.
    const QString criterion = draft.criterion.trimmed();
    if (!criterion.isEmpty())
        return QStringLiteral("Defect: ")
            + TallowinKit::TextRules::graphemePrefix(criterion, defectTitleCharacters);
    return QStringLiteral("Defect: ") + defectCategoryLabel(draft.defectClass);
}

QJsonObject DefectPublisher::objectBody(const Draft &draft)
{
    // The criterion is sent in full, as what was asked and as the quote; only the title carries
    // the shortened form.
    const QString criterion = draft.criterion.trimmed();
    const QString title = DefectPublisher::title(draft);
    QJsonObject content {
        {QStringLiteral("defect_class"), draft.defectClass},
        {QStringLiteral("severity"), draft.severity},
        {QStringLiteral("title"), title},
        {QStringLiteral("evidence"),
         QJsonObject {{QStringLiteral("asked"), criterion},
                      {QStringLiteral("delivered"), draft.deliveredNote.trimmed()}}},
        {QStringLiteral("requirement_ref"),
         QJsonObject {{QStringLiteral("source"),
                       draft.fromAcceptanceCriteria ? QStringLiteral("acceptance_criteria")
                                                    : QStringLiteral("chat")},
                      {QStringLiteral("quote"), criterion}}},
        {QStringLiteral("origin_task"), draft.cardObjectId},
        {QStringLiteral("detected_on_task"), draft.cardObjectId},
        {QStringLiteral("blamed_stage"), draft.blamedStage},
        {QStringLiteral("found_at"), QStringLiteral("at_review")},
        {QStringLiteral("attribution_basis"), QStringLiteral("human")},
        {QStringLiteral("attribution_confidence"), 1.0},
        {QStringLiteral("detector"), QStringLiteral("review")},
        {QStringLiteral("criteria_total"), draft.criteriaTotal},
        {QStringLiteral("disputed"), false},
        {QStringLiteral("resolution"), QStringLiteral("open")},
    };
    // An unknown agent or task type leaves its key out of the content, so neither is sent as an
    // empty string.
    if (draft.attributedAgentId && !draft.attributedAgentId->isEmpty())
        content.insert(QStringLiteral("attributed_agent"), *draft.attributedAgentId);
    if (draft.cardTaskType && !draft.cardTaskType->isEmpty())
        content.insert(QStringLiteral("task_type"), *draft.cardTaskType);
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("defect")},
        {QStringLiteral("metadata"),
         QJsonObject {{QStringLiteral("kind"), QStringLiteral("bug")},
                      {QStringLiteral("defect"), true}}},
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
    };
}

// The workspace id and the draft are taken by value so that they live in the coroutine across the
// wait. `api` is a reference, and the guard below refers to a member, so the client and this
// publisher must both outlive the task.
QCoro::Task<DefectPublisher::Result> DefectPublisher::file(APIClient &api, QString workspaceId,
                                                           Draft draft)
{
    // Nothing suspends between this test and raising the flag, so on one thread two calls cannot
    // both pass.
    if (m_isFiling)
        co_return DefectError::AlreadyFiling;
    // The flag is raised and its guard built only after the test above. A refused second call
    // therefore returns without a guard and cannot lower the flag of the filing still waiting.
    m_isFiling = true;
    // Every way out lowers the flag again.
    struct Lowering
    {
        bool &flag;
        ~Lowering() { flag = false; }
    } lowering {m_isFiling};

    const QByteArray body = QJsonDocument(objectBody(draft)).toJson(QJsonDocument::Compact);
    if (body.isEmpty())
        co_return DefectError::EncodingFailed;
    APIRequest create;
    create.method = HTTPMethod::Post;
    create.path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects");
    create.body = body;
    APIResult<Filed> created = co_await api.requestData<Filed>(std::move(create));
    if (!created) {
        qCCritical(lcDefect).noquote()
            << "file defect failed:" << created.error().errorDescription();
        co_return created.error();
    }
    // The success line names the id and the class and leaves the typed texts out of the log.
    qCInfo(lcDefect).noquote() << "filed defect" << created.value().id
                               << QStringLiteral("class=%1").arg(draft.defectClass);
    co_return created.value();
}
