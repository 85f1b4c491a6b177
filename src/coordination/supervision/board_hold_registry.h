#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The boards the person stopped: agents' events for a held scope wait, supervision neither
// nudges, prods nor hands off into it, and a person's message into it lifts the hold. Scopes
// are compared as exact strings. The composition root owns the one instance; the delivery
// service binds it to its workspace, whose saved holds then replace the set.
class BoardHoldRegistry : public QObject
{
    Q_OBJECT

public:
    BoardHoldRegistry() = default;

    // Follows the workspace: its saved holds replace the set.
    virtual void bind(const QString &workspaceId);
    std::optional<QString> workspaceId() const { return m_workspaceId; }

    // The stopped boards' scope ids.
    virtual QSet<QString> held() const { return m_held; }
    bool isHeld(const QString &scope) const { return held().contains(scope); }

    // Holds a scope (an empty one is ignored), saving when that changed the set.
    void hold(const QString &scope);
    // Lifts a hold; true when the scope was held.
    bool release(const QString &scope);
    // Removes the scopes from the stopped boards, saving when that changed the set.
    virtual void release(const QStringList &scopes);

Q_SIGNALS:
    void heldChanged();

private:
    void changed();

    QSet<QString> m_held;
    std::optional<QString> m_workspaceId;
};

// The holds' file of each workspace: "board-holds/<workspace id>.json" in the data folder,
// {"schemaVersion": 1, "held": [sorted scopes]}, owner-only, gone with the last hold. Any fault
// reads as no holds and a failed write leaves the previous file.
namespace BoardHoldStore {

QString filePath(const QString &workspaceId);
QSet<QString> load(const QString &workspaceId);
void save(const QString &workspaceId, const QSet<QString> &held);

} // namespace BoardHoldStore
