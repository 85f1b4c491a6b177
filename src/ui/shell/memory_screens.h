#pragma once

#include "ui/chrome/feature_dashboard_detail.h"

class AppContext;
class UIContext;

// The destination table the program starts from, with the memory destinations over the
// program's client: the Journal over the shared stores, the memory home, the coordination
// console, the graph around a centre, Search (which opens the MarrowQL console), the MarrowQL
// console with its history in the user defaults, the objects browser, collections over the one
// collections service and the activity feed. The other destinations are added to it.
DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui);
// The same table over the graph and Search screens given.
DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui,
                                     DestinationScreens::GraphScreenFactory graph,
                                     DestinationScreens::SearchScreenFactory search);
