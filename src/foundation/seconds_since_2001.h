#pragma once

#include <QDateTime>

// Time as the stored files count it: seconds, with their fraction, since
// 2001-01-01T00:00:00Z, negative before it (the files' own epoch, kept for files already
// written). A date's milliseconds are exact in the count; an invalid date counts 0. Any thread.
double secondsSince2001(const QDateTime &date);
// The UTC date a count names, to the nearest millisecond (a half away from zero), so every
// count written by `secondsSince2001` reads back as the date it was written from. A count no
// date can hold (not finite, or beyond ten thousand years either way) is an invalid date.
QDateTime dateFromSecondsSince2001(double seconds);
