/*
 * Turns a reply body into a room's detail, first link by link and, when that gives nothing,
 * through the whole JSON tree, so a body that does not decode is tried both ways before none is
 * returned.
 */
#include "coordination/board/work_package_detail_reply.h"

#include "api/api_envelope.h"
#include "foundation/json_list_split.h"

namespace {

using DetailReply = APIEnvelope<WorkPackageDetailDTO>;

} // namespace

std::optional<WorkPackageDetailDTO> decodeWorkPackageDetailReplyByLinks(const QByteArray &body)
{
    // The links share their repeated words, as the whole reading's do.
    WorkPackageLinkDTO::Words words;
    std::optional<DetailReply> reply = Json::decodeBodyByElements<DetailReply, WorkPackageLinkDTO>(
        body, {"data", "links"},
        [](DetailReply &read) -> QList<WorkPackageLinkDTO> & { return read.data.links; },
        [&words](const QJsonValue &element) {
            return WorkPackageLinkDTO::fromJson(element, words);
        });
    if (!reply)
        return std::nullopt;
    // Built once the links are complete, as the index answers for this very list; the move below
    // hands on the same array, so indexOfLinks() still accepts it.
    reply->data.linkIndex.index = WorkPackageLinkIndex::of(reply->data.links);
    return std::move(reply->data);
}

std::optional<WorkPackageDetailDTO> decodeWorkPackageDetailReply(const QByteArray &body)
{
    if (std::optional<WorkPackageDetailDTO> detail = decodeWorkPackageDetailReplyByLinks(body))
        return detail;
    std::optional<DetailReply> reply = Json::decodeBody<DetailReply>(body);
    if (!reply)
        return std::nullopt;
    return std::move(reply->data);
}
