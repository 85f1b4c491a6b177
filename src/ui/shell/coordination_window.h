#pragma once

#include "foundation/hook.h"
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

// A window hosting one screen of the selected workspace, the "Lobby" conversation, beside the
// main window. A change of workspace builds a new screen; without one a line says so.
class CoordinationWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {1080, 760};
    static constexpr QSize minimumContentSize {640, 420};

    // Makes the screen of a workspace.
    using DestinationFactory = std::function<QWidget *(const QString &workspaceId)>;

    // What the window is called and says without a workspace.
    struct Texts
    {
        QString objectName;
        QString title;
        QString noWorkspace;
    };

    CoordinationWindow(DestinationFactory makeDestination, const Texts &texts,
                       QWidget *parent = nullptr);

    // A column beside each workspace's screen (none: the screen alone).
    void setSideFactory(DestinationFactory makeSide) { m_makeSide = std::move(makeSide); }
    QWidget *side() const { return m_side; }

    // Shows the screen of `workspaceId`; the same id keeps the screen on screen.
    void showWorkspace(const std::optional<QString> &workspaceId);
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    QWidget *destination() const { return m_destination; }

private:
    DestinationFactory m_makeDestination;
    // None beside the destination until a side factory is set.
    // Optional: a window without a side panel shows its destination alone.
    Hook<QWidget *(const QString &workspaceId)> m_makeSide;
    Texts m_texts;
    QHBoxLayout *m_layout;
    std::optional<QString> m_workspaceId;
    QWidget *m_destination = nullptr;
    QWidget *m_side = nullptr;
    bool m_shown = false;
};
