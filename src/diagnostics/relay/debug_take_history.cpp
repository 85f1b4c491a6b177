#include "diagnostics/relay/debug_take_history.h"
