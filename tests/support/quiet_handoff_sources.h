#pragma once

#include "agents/recycler/context_handoff.h"

namespace TestSupport {

// Hand-off sources that find nothing, no track record either: for a recycler whose test looks at
// none of what a hand-off carries.
inline ContextHandoffSources quietHandoffSources()
{
    return ContextHandoffSources {
        .trackRecordLine
        = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
}

} // namespace TestSupport
