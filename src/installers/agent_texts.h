#pragma once

#include "api/client_id.h"

#include <QString>
#include <QStringList>

// The short Markdown texts that teach each AI tool's model to read the workspace memory through
// the "tallowin" MCP tools, called up with "/twx". Skills and the command are recall-only; only
// the Cursor rule has a full form, for managed folders.
namespace AgentTexts {

inline const QString modeMarker = QStringLiteral("<!-- tallowin-mode -->");
inline const QString ruleMarker = QStringLiteral("<!-- tallowin-rule -->");

// The 13 tools the Claude skill may call, "mcp__tallowin__tallowin_<tool>".
const QStringList &recallTools();

QString claudeSkill();
QString codexSkill();
QString cursorRule(bool recallOnly);
// The recall text, with how the client's person invokes it.
QString recallBody(ClientID client);
QString skillDescription(const QString &extra);

} // namespace AgentTexts
