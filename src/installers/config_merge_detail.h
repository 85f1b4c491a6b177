#pragma once

#include "config_merge.h"

// Pieces the ConfigMerge files share.
namespace ConfigMerge::Detail {

// The text items of a list, without `removed`; none when the value is no list.
std::optional<QStringList> textItems(const Value *value,
                                     const std::optional<QString> &removed = std::nullopt);
Value textArray(const QStringList &items);

} // namespace ConfigMerge::Detail
