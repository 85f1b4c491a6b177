#pragma once

class AppContext;
class DestinationScreens;
class UIContext;

// The destination table the program starts from, with the memory destinations over the
// program's client: the graph around a centre, Search (which opens the MarrowQL console), the
// MarrowQL console with its history in the user defaults, the objects browser, collections over
// the one collections service and the activity feed. The other destinations are added to it.
DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui);
