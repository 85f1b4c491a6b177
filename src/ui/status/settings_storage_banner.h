#pragma once

#include "ui/kit/banner.h"

class UserDefaults;

// The strip along the top of the main window's content when the program's settings cannot be
// read or kept (a settings folder that is read-only, or a file it cannot read): it says so once,
// from the start, with what the settings check found, until the person closes it.
class SettingsStorageBanner : public TWBanner
{
    Q_OBJECT
public:
    explicit SettingsStorageBanner(const UserDefaults &defaults, QWidget *parent = nullptr);
};
