#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A callback slot of a struct (a `Hook<>` member, or a `std::function` one of a struct named for
// the callbacks it gathers: `...Services`, `...Hooks`, `...Callbacks`, `...Handlers`,
// `...Actions`, `...Routes`) that does nothing until someone fills it: left without a default, or
// given one that only returns (an empty value, `co_return;`). Any other struct's `std::function`
// member is one once it is given such a default (`= [] {}`). A control wired to such a slot does
// nothing when the composition forgets it, so a slot a control calls is a `Required<>` the
// composition must give, and one that may truly stay unfilled (a listener) says why in a comment
// above it that starts with "Optional:".
struct IdleSlot
{
    int line = 0;
    QString name;
};

// A class's own member named `m_...` that holds a callback (a `Hook<>` or a `std::function`) is
// such a slot too, whatever the class is named: its constructor or setter may be handed an empty
// one, and the control calling it then does nothing (or throws). It is a `Required<>` its owner
// must be given, or says why it may stay empty. A `std::optional` of a callback is not: a control
// whose callback is none is not offered.
//
// The idle slots of a header's text without such a reason, in line order.
QList<IdleSlot> idleSlots(const QString &header);

// The folders whose headers may hold no idle slot.
inline const QStringList slotFolders {QStringLiteral("src/ui")};

// "path:line name" for every idle slot of the headers under the folders of `root` (paths
// relative to it, sorted).
QStringList idleSlotsUnder(const QString &root, const QStringList &folders);
