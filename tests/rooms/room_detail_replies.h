#pragma once

#include "coordination/board/work_package_detail_reply.h"

#include "api/api_envelope.h"

#include <QByteArray>

#include <optional>

// A room's detail reply around a JSON array of links, and the reply read whole as the typed
// request reads it: the tests of the detail's readings build and read replies the same way.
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

} // namespace RoomDetailReplies
