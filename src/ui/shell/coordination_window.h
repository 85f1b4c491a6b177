#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// The "Coordination" window hosting the console of the selected workspace, until the main window
// routes to it. A change of workspace builds a new console; without one a line says so.
class CoordinationWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {1080, 760};
    static constexpr QSize minimumContentSize {640, 420};

    // Makes the console of a workspace.
    using DestinationFactory = std::function<QWidget *(const QString &workspaceId)>;

    CoordinationWindow(DestinationFactory makeDestination, QWidget *parent = nullptr);

    // Shows the console of `workspaceId`; the same id keeps the console on screen.
    void showWorkspace(const std::optional<QString> &workspaceId);
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    QWidget *destination() const { return m_destination; }

private:
    DestinationFactory m_makeDestination;
    QVBoxLayout *m_layout;
    std::optional<QString> m_workspaceId;
    QWidget *m_destination = nullptr;
    bool m_shown = false;
};
