#pragma once

#include "teams/personas/team_records.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// The one JSON form of personas and team records, shared by the recipes folder, the persona
// library and the snapshots inside saved teams. Decoding is strict: every required key present
// with its type, no default filled in; a missing optional key is none; unknown keys are ignored.
// Encoding leaves out what is none and never writes null.
std::optional<AgentRecipe> decodeAgentRecipe(const QJsonValue &value);
QJsonObject encodeAgentRecipe(const AgentRecipe &recipe);
std::optional<SavedTeam> decodeSavedTeam(const QJsonValue &value);
QJsonObject encodeSavedTeam(const SavedTeam &team);
std::optional<DeployedTeam> decodeDeployedTeam(const QJsonValue &value);
QJsonObject encodeDeployedTeam(const DeployedTeam &team);
