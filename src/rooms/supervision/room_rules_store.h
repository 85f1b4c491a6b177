#pragma once

#include "rooms/board/room_board_rules.h"
#include "rooms/ports/room_rules_binding.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// Every lane and board rule the person composed on this computer, by board scope (an opaque id
// the room chooses; "" is no board), in the order they were added. One store for the run, kept in
// "rooms/board-rules.json" of the data folder: {"schemaVersion": 1, "rulesByScope": {...}},
// compact with sorted keys, owner-only, removed when no rule is left. Edits save at once; run
// counts save 2 s after the last of a burst, and any edit in between cancels that save. A file
// that fails to read as a whole (or carries another version) is moved aside to
// "board-rules.json.bak-<UTC stamp>" before the first write, so the person's rules are never
// overwritten. Main thread.
class RoomRulesStore final
    : public QObject
    , public RoomRulesReading
{
    Q_OBJECT
public:
    // `path`: the rules file (its folder is made when missing).
    RoomRulesStore(QString path, const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                   QObject *parent = nullptr);
    ~RoomRulesStore() override;

    // The file's usual place under the data folder.
    static QString defaultPath();

    const QMap<QString, QList<RoomBoardRules::RoomRule>> &rulesByScope() const
    {
        return m_rulesByScope;
    }
    QList<RoomBoardRules::RoomRule> rules(const QString &scope) const override;

    void append(const RoomBoardRules::RoomRule &rule, const QString &scope);
    // Puts the rule in place of the first one with its id; nothing when absent or equal.
    void replace(const RoomBoardRules::RoomRule &rule, const QString &scope);
    // Removes every rule with the id; a scope left empty goes.
    void remove(const QString &ruleID, const QString &scope);
    void setEnabled(bool enabled, const QString &ruleID, const QString &scope);
    // One more run of the first rule with the id, saved later.
    void recordRun(const QString &ruleID, const QString &scope);
    // Writes now, cancelling a pending delayed save.
    void saveNow();

Q_SIGNALS:
    void rulesChanged();

private:
    void load();
    void write();
    void scheduleSave();
    QCoro::Task<> saveLater(TallowinKit::CancellationToken token);
    void moveUnreadableAside();
    RoomBoardRules::RoomRule *firstRule(const QString &ruleID, const QString &scope);

    const QString m_path;
    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    QMap<QString, QList<RoomBoardRules::RoomRule>> m_rulesByScope;
    TallowinKit::CancellationToken m_pendingSave;
    // The file as found did not read as a whole: kept aside before anything is written.
    bool m_unreadableOnDisk = false;
};
