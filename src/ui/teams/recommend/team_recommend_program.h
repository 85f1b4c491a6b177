#pragma once

#include "teams/recommend/team_recommend_service.h"

class AppContext;

// What a recommendation turn runs on in the program: the tools' readiness and catalog, the
// persona store, the login-shell invoker, the dispatch log, the on-device model with its
// default model, and the managed coordinator's live name.
TeamRecommendService::Around programRecommendAround(AppContext &context);
