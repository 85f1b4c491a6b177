#pragma once

#include "ui/agents/motion_cue_panel.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/caret_rest.h"
#include "ui/kit/clips.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/keyboard_reach.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/kit/window_placement.h"

class HelpLinks;
class PersonaReading;
class QApplication;
class QWidget;
class UserDefaults;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The kit's instances every window shares, made once over the services they take: the theme,
// the keyboard's focus ring and reach, the caret's rest, the dialog centre, the attention cues, the
// clip caches, the shimmer and the motion cues. The application's `UIContext` holds one; a program
// without the application's services (the galleries) makes its own. Outlives every window it
// attached.
class WindowKit final
{
public:
    WindowKit(QApplication &app, UserDefaults &defaults, const TallowinKit::Clock &clock,
              TallowinKit::Sleeper &sleeper);

    Theme &theme() { return m_theme; }
    FocusRing &focusRing() { return m_focusRing; }
    TWDialogCenter &dialogs() { return m_dialogs; }
    AttentionCueLedger &cueLedger() { return m_cueLedger; }
    AttentionCueState &cueState() { return m_cueState; }
    TWGIFCache &gifs() { return m_gifs; }
    TWVideoCache &videos() { return m_videos; }
    ShimmerClock &shimmer() { return m_shimmer; }
    // The motion cues on show and the floating panel they play in (installed by the dashboard).
    TWMotionCueCenter &motionCues() { return m_motionCues; }
    TWMotionCuePanel &motionCuePanel() { return m_motionCuePanel; }

    // The theme follows the desktop's colour scheme and motion setting from now on.
    void followDesktop();
    // Gives a top-level window its own id, its dialog host (its help links from `help`, the
    // avatars of its people over `recipes`, or plain ones without) and its attention-cue host.
    // Every window, attached or not, opens inside its screen's available area
    // (`WindowPlacement`).
    void attachWindow(QWidget *window, HelpLinks &help, const PersonaReading *recipes);

private:
    TallowinKit::Sleeper &m_sleeper;
    WindowPlacement m_placement;
    Theme m_theme;
    FocusRing m_focusRing;
    KeyboardReach m_keyboardReach;
    CaretRest m_caretRest;
    TWDialogCenter m_dialogs;
    AttentionCueLedger m_cueLedger;
    AttentionCueState m_cueState;
    TWGIFCache m_gifs;
    TWVideoCache m_videos;
    ShimmerClock m_shimmer;
    TWMotionCueCenter m_motionCues;
    TWMotionCuePanel m_motionCuePanel;
    qint64 m_nextWindowId = 1;
};
