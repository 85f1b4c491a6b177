#include "diagnostics/relay/debug_take_store.h"
