#pragma once

#include "coordination/board/work_package_detail_reply.h"

#include "api/api_envelope.h"

#include <QByteArray>
#include <QList>

#include <optional>

// A room's detail reply around a JSON array of links, the reply read whole as the typed request
// reads it, and links built by hand: the tests of the detail's readings share them.
namespace RoomDetailReplies {

// `extraData` goes after the links inside "data" (more members, or a cut).
inline QByteArray reply(const QByteArray &links, const QByteArray &extraData = {})
{
    return R"({"data":{"work_package":{"id":"obj_room","title":"Launch"}, "links":)" + links
        + extraData + R"(},"meta":{"request_id":"req_1"}})";
}

inline std::optional<WorkPackageDetailDTO> readWhole(const QByteArray &body)
{
    std::optional<APIEnvelope<WorkPackageDetailDTO>> read
        = Json::decodeBody<APIEnvelope<WorkPackageDetailDTO>>(body);
    if (!read)
        return std::nullopt;
    return std::move(read->data);
}

// The same links built by hand: the records' values only, with none of what decoding derives.
inline QList<WorkPackageLinkDTO> linksBuiltByHand(const QList<WorkPackageLinkDTO> &decoded)
{
    QList<WorkPackageLinkDTO> links;
    for (const WorkPackageLinkDTO &link : decoded) {
        WorkPackageLinkDTO hand;
        hand.edgeId = link.edgeId;
        hand.edgeType = link.edgeType;
        hand.metadata = link.metadata;
        hand.target = link.target;
        hand.createdAt = link.createdAt;
        links.append(hand);
    }
    return links;
}

} // namespace RoomDetailReplies
