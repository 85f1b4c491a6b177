/*
 * Fetches one workspace fact and turns its stored value into text, treating a fact that does not
 * exist as an empty success.
 */
#include "fact_value_reader.h"

#include "api/api_envelope.h"
#include "realtime/fact_text.h"
#include "tallowin_kit/url_encoding.h"

namespace {

struct FactValue
{
    QJsonValue value;
    static std::optional<FactValue> fromJson(const QJsonValue &json)
    {
        if (!json.isObject())
            return std::nullopt;
        // A missing "value" key reads as undefined, which factText turns into an empty result.
        return FactValue {json.toObject().value(QStringLiteral("value"))};
    }
};

} // namespace

QCoro::Task<APIResult<std::optional<QString>>>
FactValueReader::read(APIClient &api, QString workspaceId, QString key)
{
    const QString path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/facts/")
        + TallowinKit::pathSegment(key);
    APIResult<APIEnvelope<FactValue>> reply
        = co_await api.request<APIEnvelope<FactValue>>(APIRequest::get(path));
    if (!reply) {
        // Other errors reach the caller, so a failed read is not mistaken for an absent fact.
        if (reply.error().kind() == APIError::Kind::NotFound)
            co_return std::optional<QString>();
        co_return reply.error();
    }
    co_return factText(reply->data.value);
}
