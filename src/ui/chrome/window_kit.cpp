#include "window_kit.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/dialog_host.h"

#include <QApplication>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WindowKit::WindowKit(QApplication &app, UserDefaults &defaults, const TallowinKit::Clock &clock,
                     TallowinKit::Sleeper &sleeper)
    : m_sleeper(sleeper)
    , m_placement(app)
    , m_theme(app)
    , m_focusRing(app)
    , m_keyboardReach(app)
    , m_caretRest(app)
    , m_cueLedger(defaults)
    , m_shimmer(clock)
    , m_motionCuePanel(m_motionCues, m_videos, m_gifs, m_theme, sleeper)
{ }

void WindowKit::followDesktop()
{
    m_theme.watchDesktop();
}

void WindowKit::attachWindow(QWidget *window, HelpLinks &help, const PersonaReading *recipes)
{
    // Ids are never reused, so a dialog addressed to a closed window shows nowhere else.
    // A dialog's people show with their avatar and whether they are online.
    const DialogAvatarFactory avatars
        = [recipes](const TWDialogSpec::Person &person, int size, QWidget *parent) {
              auto *avatar = new AgentAvatar(person.agentId, person.name, std::nullopt, size,
                                             person.online, std::nullopt, parent);
              avatar->setRecipes(recipes);
              return static_cast<QWidget *>(avatar);
          };
    new TWDialogHost(m_dialogs, window, m_nextWindowId++, help, avatars);
    new AttentionCueHost(window, m_cueLedger, m_cueState, m_dialogs, m_sleeper);
}
