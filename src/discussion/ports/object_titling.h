#pragma once

#include "foundation/hook.h"

#include <QString>
#include <QStringList>

// How a person reads the title an object is stored under, as every screen that lists memory
// names it (a fact by what its key is about, never by its key). Those words live above this
// layer; the screens' composition installs them, and until then a title reads as stored.
struct ObjectTitling
{
    // The title shown for an object of this stored type (empty when unknown) and stored title.
    Hook<QString(const QString &type, const QString &storedTitle)> title {
        [](const QString &, const QString &stored) { return stored; }};
    // The objects whose names that title reads (the room a program's fact is about).
    Hook<QStringList(const QString &type, const QString &storedTitle)> namedBy;
};
