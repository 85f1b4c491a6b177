#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The card whose thread the open room's conversation shows, with its title; none: the room's
// own conversation. Main thread.
class RoomTaskSelection final : public QObject
{
    Q_OBJECT
public:
    const std::optional<QString> &taskID() const { return m_taskID; }
    const std::optional<QString> &taskTitle() const { return m_taskTitle; }
    // Both together.
    void select(std::optional<QString> id, std::optional<QString> title);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_taskID;
    std::optional<QString> m_taskTitle;
};
