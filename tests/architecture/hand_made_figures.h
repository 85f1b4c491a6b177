#pragma once

#include <QList>
#include <QString>

// A figure over samples taken by hand reads past the end of an empty list or gives a figure of
// nothing (a slope through one point, a median of none): the benchmarks and tests take theirs
// through tests/support/sample_figures.h, which refuses such a sample by name. What the scan
// finds: a function of their own named for such a figure (a percentile, a median, a mean or
// average, a slope), the least or the most of a list read straight through its iterator, and a
// middle picked by hand (the nth element, the element at half the size).
struct HandMadeFigure
{
    int line = 0;
    QString code; // the line, as written
};

// Each such place in the C++ text, in line order.
QList<HandMadeFigure> handMadeFigures(const QString &source);
