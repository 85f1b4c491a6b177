/*
 * Settles by window state alone which of two hosts shows a surface, and words the outcome; nothing
 * here moves the surface.
 */
#include "agents/terminal/terminal_surface_host.h"

bool claimantTakesSurface(const SurfaceHostWindow &claimant,
                          const std::optional<SurfaceHostWindow> &holder)
{
    if (!claimant.inWindow)
        return false;
    // Tested before visibility, so even a hidden claimant takes over from a holder in no window.
    if (!holder || !holder->inWindow)
        return true;
    // Between two visible windows only a key claimant wins; the holder's own key flag is not
    // consulted.
    return claimant.visible && (!holder->visible || claimant.key);
}

QString surfaceRehostedText(bool claimantKey)
{
    return QStringLiteral("re-hosted the live surface into a ")
        + (claimantKey ? QStringLiteral("key") : QStringLiteral("visible"))
        + QStringLiteral(" window \u2014 no second child started");
}

QString surfaceStandoffText(bool claimantVisible, bool holderVisible)
{
    return QStringLiteral("pane host declined to steal the surface (claimant ")
        + (claimantVisible ? QStringLiteral("visible") : QStringLiteral("hidden"))
        + QStringLiteral(", holder ")
        + (holderVisible ? QStringLiteral("visible") : QStringLiteral("hidden"))
        + QStringLiteral(")");
}
