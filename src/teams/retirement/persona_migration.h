#pragma once

#include "agents/admin/agent_admin_service.h"
#include "discussion/discussion_agent.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class RecipeStore;
class UserDefaults;

// The one-time move of an older installation to persona seats, once per device: the seats the
// persona text bindings imply for deployed teams' agents are written; roster agents no deployed
// team uses are bound as retired to their persona and, when bound, deleted; rows without a kind
// (other than "all" and "human") are deleted. Deletes go one after another and a failed one is
// not retried; the flag is set once the run reaches its end, and one line says what it did.
// An empty roster changes nothing and leaves the flag unset. Main thread.
namespace PersonaMigration {

inline const QString completedKey = QStringLiteral("tw.personaMigration.v2.completed");

QCoro::Task<> migratePersonasV2(QList<DiscussionAgent> roster, AgentAdminService admin,
                                RecipeStore &store, UserDefaults &defaults,
                                std::function<void(const QString &line)> logToStandardError);

} // namespace PersonaMigration
