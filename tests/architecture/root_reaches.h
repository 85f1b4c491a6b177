#pragma once

#include <QList>
#include <QString>

// A closure the composition root's constructor hands to one of its members that reaches a member
// built later (directly, through the root's own methods, or through the root handed out whole).
// Such a closure is read only when it is called, so the compiler's build order does not check
// it; it exists only to close a cycle, or for a lower area built in its place in the area table
// to call an area above it, and the comment above it names which ("Cycle: …", "Upward: …").
struct RootReach
{
    QString member; // the member whose initializer holds the closure, as "m_usage"
    QString reached; // the later member it reads, as "m_realtime"
    bool named = false; // the comment above the closure opens with "Cycle" or "Upward"

    bool operator==(const RootReach &) const = default;
};

// The class's members in build order (from `header`: each `m_…;` declaration, in order), and each
// reach to a later struct (a `const std::unique_ptr` member, built once in the constructor; the
// selected workspace's graph, built at each bootstrap, is read at each call by nature) of the
// closures capturing `this` in the initializer list of `className`'s constructor and of the root
// handed out as `*this`. `sources` are the files that define the class's methods and the
// functions that take it as `ClassName &`, the constructor's among them.
QList<RootReach> laterRootReaches(const QString &className, const QString &header,
                                  const QList<QString> &sources);
