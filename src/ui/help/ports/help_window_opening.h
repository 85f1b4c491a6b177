#pragma once

#include "diagnostics/help/help_deep_link.h"

// Opens the help window for a value (or brings its open window forward) and brings the program
// to the front. The application's windows implement it; help links and glyphs call it.
class HelpWindowOpening
{
public:
    virtual ~HelpWindowOpening() = default;
    virtual void openHelpWindow(const HelpDeepLink &link) = 0;
};
