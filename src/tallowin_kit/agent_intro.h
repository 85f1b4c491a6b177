#pragma once

#include <QStringList>

#include <optional>

namespace TallowinKit {

// Short model names and the caption parts of an agent's introduction.
namespace AgentIntro {

// The table's name for a known model id (exact match), else the id unchanged.
QString displayName(const QString &model);
// The label when not blank, then the model's display name when not blank.
QStringList captionParts(const std::optional<QString> &label, const std::optional<QString> &model);

} // namespace AgentIntro

} // namespace TallowinKit
