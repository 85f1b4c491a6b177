#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A callback slot of a struct (a `Hook<>` member, or a `std::function` one of a struct named for
// the callbacks it gathers: `...Services`, `...Hooks`, `...Callbacks`, `...Handlers`,
// `...Actions`) that does nothing until someone fills it: left without a default, or given one that
// only returns (an empty value, `co_return;`). A control wired to such a slot does nothing when
// the composition forgets it, so a slot a control calls is a `Required<>` the composition must
// give, and one that may truly stay unfilled (a listener) says why in a comment above it that
// starts with "Optional:".
struct IdleSlot
{
    int line = 0;
    QString name;
};

// The idle slots of a header's text without such a reason, in line order. Class members named
// `m_...` are left out: they take what their constructor is given.
QList<IdleSlot> idleSlots(const QString &header);

// The folders whose headers may hold no idle slot.
inline const QStringList slotFolders {QStringLiteral("src/ui")};

// "path:line name" for every idle slot of the headers under the folders of `root` (paths
// relative to it, sorted).
QStringList idleSlotsUnder(const QString &root, const QStringList &folders);
