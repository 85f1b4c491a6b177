#pragma once

// The roster row lives with the agents resource's client, which the areas below discussions
// read too.
#include "agents/admin/discussion_agent.h"
