// Compiled into every test program that links the agents library (tallowin_add_test): the
// layers below the agents read the coding tools' kinds as the composed program does.
#include "agents/adapters/coding_tools.h"

namespace {
const CodingTools::KindsFilled codingToolKindsFilled;
} // namespace
