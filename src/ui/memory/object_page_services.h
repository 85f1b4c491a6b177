#pragma once

#include "foundation/hook.h"
#include "ui/memory/memory_names.h"

#include <QString>

#include <functional>

class ArtifactPages;
class ComposerPrefill;
class QWidget;
class TWDialogCenter;
namespace TallowinKit {
class Clock;
}

// The application-wide parts every object page uses: the composers' prefills, the names of what
// memory stores by key (the shared object names and the roster), the dialog centre, the file
// screens' views, the clock, and the object's own conversation in a workspace (opening an object
// from it goes to the callback). The composition root makes one; the chrome hands it to each object
// pane.
struct ObjectPageServices
{
    using DiscussionFactory = Required<QWidget *(
        const QString &workspaceId, const QString &objectId,
        std::function<void(const QString &objectId)> onOpenObject, QWidget *parent)>;

    ComposerPrefill &prefill;
    MemoryNames names;
    TWDialogCenter &dialogs;
    ArtifactPages &files;
    const TallowinKit::Clock &clock;
    DiscussionFactory makeDiscussion;
};
