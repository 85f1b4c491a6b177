#pragma once

#include <QList>
#include <QString>

// A sleep its owner cannot cut short is left suspended when the owner and its clock go with no
// event loop to run its timer (the leak check reads its frame as lost): every sleep of the
// program passes a cancellation (its owner's `OwnerLifetime`, or the loop's own token), but a
// yield of zero length, which any turn of the event loop ends.
struct UncancellableSleep
{
    int line = 0;
    QString call; // the sleep's arguments, as written
};

// Every `.sleep(...)` or `->sleep(...)` call in the C++ text that passes no cancellation, in line
// order.
QList<UncancellableSleep> uncancellableSleeps(const QString &source);
