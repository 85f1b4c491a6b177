#pragma once

class QWidget;

// How a frameless top-level window gets round corners. A translucent window's clear pixels
// show what lies behind only where the desktop composites windows; elsewhere (X11 without a
// compositing manager, the offscreen platform) they show black. There the window takes the
// rounded shape itself, so the corners are simply not part of it.
namespace WindowShape {

// Whether a translucent top-level window shows translucent here: on Wayland, and on X11 while
// a compositing manager runs.
bool translucentWindowsShow();

// Gives `window` (frameless, before it first shows) round corners of `radius`: a translucent
// background where that shows, else a shape mask of its rounded rectangle, kept as it resizes.
// The window draws its own rounded ground either way.
void roundCorners(QWidget *window, int radius);

// Asks the window manager (on X11) to keep `window` off the task bar and the pager, as a sheet
// over its owner is: Qt marks a sheet a transient dialog, which some task bars list (icewm).
void keepOffTaskBar(QWidget *window);

} // namespace WindowShape
