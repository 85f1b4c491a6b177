#pragma once

#include <QString>

// What an in-app coordinator model (one without MCP tools) is taught about acting through its
// reply: the tool form lists the CALL tools with their JSON arguments; the directive form
// teaches WAKE, START, SHUTDOWN, STOP, ASSIGN and TASK lines and a few CALL lines. Only the
// presence of a room counts; `expertsAvailable` adds the consult line.
QString inAppCoordinatorText(bool toolForm, bool hasRoom, bool expertsAvailable);
