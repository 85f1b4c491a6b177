#pragma once

#include <chrono>

namespace TallowinKit {

// Durations in application code are chrono types; this is the common one.
using Milliseconds = std::chrono::milliseconds;

} // namespace TallowinKit
