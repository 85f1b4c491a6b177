#pragma once

#include <QDateTime>
#include <QString>

// A time as the workspace's shared records stamp it: UTC ISO-8601 to the millisecond, with
// exactly three fraction digits and a "Z" ("2025-03-04T05:06:07.089Z"). Times before 1970 keep
// a positive fraction (0.75 s before it is "1969-12-31T23:59:59.250Z"). Any thread.
QString stepsTimestamp(const QDateTime &time);
