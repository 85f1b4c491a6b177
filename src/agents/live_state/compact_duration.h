#pragma once

#include <QString>

// A short elapsed time from whole seconds (a negative value counts as 0): "42s" under a minute,
// "2m05s" under an hour, "1h05m" from an hour on.
QString compactDuration(double seconds);
