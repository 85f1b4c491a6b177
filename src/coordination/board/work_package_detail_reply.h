#pragma once

#include "coordination/board/work_package_records.h"

#include <QByteArray>

#include <optional>

// The detail of a room from the body of its reply ({"data": detail, "meta": {...}}), as the
// detail, advance and update requests return it. A large room's links are read one at a time, so
// the parsed tree of all of them is never held at once: the whole tree outgrows the processor's
// caches and its reading then slows faster than the room grows. A body laid out otherwise is read
// whole; both ways give the same detail, or none for a body that does not decode.
std::optional<WorkPackageDetailDTO> decodeWorkPackageDetailReply(const QByteArray &body);

// The same, link by link only: none when the body cannot be read that way or does not decode.
// Exposed for its tests.
std::optional<WorkPackageDetailDTO> decodeWorkPackageDetailReplyByLinks(const QByteArray &body);
