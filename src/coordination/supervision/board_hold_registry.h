#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The boards the person stopped in the selected workspace: agents' events for them wait, and a
// person's message releases them. The composition root owns the one instance. Until the board
// holds are built this default stops no board.
class BoardHoldRegistry
{
public:
    virtual ~BoardHoldRegistry() = default;

    // Follows the workspace: its saved holds replace the set.
    virtual void bind(const QString &workspaceId) { Q_UNUSED(workspaceId) }
    // The stopped boards' scope ids.
    virtual QSet<QString> held() const { return {}; }
    // Removes the scopes from the stopped boards, saving when that changed the set.
    virtual void release(const QStringList &scopes) { Q_UNUSED(scopes) }
};
