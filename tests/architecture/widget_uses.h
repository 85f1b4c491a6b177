#pragma once

#include <QList>
#include <QSet>
#include <QString>

// A drag or a menu a widget starts itself, where only the row lifetime (`RowLifetime`,
// src/ui/kit/row_lifetime.h) may start them: `exec` called on a drag or a menu, and any `popup`
// with an argument (a menu's; a completer's `popup()` only names its view).
struct UnheldUse
{
    QString file; // under the scanned root
    int line = 0;
    QString call; // as written, from its receiver to the opening parenthesis
};

// Every such call in the .h and .cpp files under root, in file and line order; comments and
// string literals are not read, and the files in `exempt` (relative) not at all.
QList<UnheldUse> unheldUses(const QString &root, const QSet<QString> &exempt = {});
