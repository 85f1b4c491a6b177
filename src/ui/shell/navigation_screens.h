#pragma once

#include "ui/chrome/navigation_chrome.h"

#include <memory>

class AppContext;
class UIContext;
struct ObjectPageServices;

// An object pane over the program: its client, the discussions' artifact content and the shared
// object names it prefetches, the windows' graph centre and the Rooms navigation.
ObjectDetailPane::Services objectPaneServices(AppContext &context, UIContext &ui,
                                              const ObjectPageServices &pages);

// The main window's navigation chrome over the program's stores: the sidebar's readings, the
// detail pane's client and notifications, the pane's team deployment and the object pages;
// `pages` outlives it.
std::unique_ptr<NavigationChrome> makeNavigationChrome(AppContext &context, UIContext &ui,
                                                       DestinationScreens screens,
                                                       const ObjectPageServices &pages);
