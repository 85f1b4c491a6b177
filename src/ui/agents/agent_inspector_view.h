#pragma once

#include "ui/agents/models/agent_roster.h"

#include <QFrame>
#include <QList>

class AgentRosterAvatar;
class QLabel;
class QPaintEvent;
class QPushButton;
class QVBoxLayout;
class PersonaReading;
class TWText;

// The detail card of the selected roster entry: who it is, where it works, what it runs on and
// the actions that fit it. Every button calls one of the actions it was given.
class AgentInspectorView final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 264;

    explicit AgentInspectorView(AgentRosterActions actions, QWidget *parent = nullptr);

    void setEntry(const AgentRosterEntry &entry);
    void setActions(AgentRosterActions actions);
    void setRecipes(const PersonaReading *recipes);
    const AgentRosterEntry &entry() const { return m_entry; }

    // The slots the card shows for an entry.
    struct Slots
    {
        std::optional<QString> editTitle; // none: the managed note instead
        bool send = false;
        std::optional<QString> removeTitle;
        bool operator==(const Slots &) const = default;
    };
    static Slots slotsFor(const AgentRosterEntry &entry);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildSeats(QVBoxLayout *column);
    void buildRunsOn(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void refresh();
    void rebuildSeatRows();
    void applyColours();

    AgentRosterActions m_actions;
    AgentRosterEntry m_entry;
    QList<AgentRosterEntry::Seat> m_shownSeats;
    bool m_seatsShown = false;

    AgentRosterAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_noSeats = nullptr;
    QWidget *m_seatRows = nullptr;
    QVBoxLayout *m_seatLayout = nullptr;
    QLabel *m_runsOn = nullptr;
    QLabel *m_managedNote = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_remove = nullptr;
};
