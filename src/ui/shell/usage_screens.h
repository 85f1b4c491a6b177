#pragma once

class AppContext;
class DestinationScreens;
class UIContext;

// The Usage destination: plan usage over the meter's registries, refreshed every 3 s while it is
// shown, each refresh a readings poll then the Claude probe with the current time.
void addUsageScreens(DestinationScreens &screens, AppContext &context, UIContext &ui);
