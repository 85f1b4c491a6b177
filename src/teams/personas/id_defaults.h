#pragma once

// Free ids and names for new and copied personas: the same rules as new agents'.
#include "agents/admin/agent_ids.h"
