#pragma once

#include <QStringList>

// The command-line argument of a background hosting start.
inline constexpr char hostingLaunchArgument[] = "--hosting-launch";

// Whether the process was started as a background host ("--hosting-launch"). Whether it then
// runs without a window also depends on the hosting-mode preference.
bool isHostingLaunch(const QStringList &arguments);
