#pragma once

namespace TallowinKit::MessageFold {

// Whether a body of the measured height starts folded (exempt bodies and a limit of 0 never do).
bool shouldFold(bool exempt, double height, double limit, double slack);
// Lines a folded body hides, at least 1.
long long hiddenLineCount(double fullHeight, double shownHeight, double lineHeight);

} // namespace TallowinKit::MessageFold
