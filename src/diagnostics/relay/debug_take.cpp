#include "diagnostics/relay/debug_take.h"
