#pragma once

#include <QString>

#include <functional>

class AppContext;
class QWidget;
class UIContext;
struct DestinationContext;

// The team destination of the pane: the page of the managed saved team over the program's
// persona store, roster, readiness, catalog, rooms and dialogs, its deploy and lead requests
// answered by the pane's team deployment; else the teams home (the kit's empty state for now).
// `hasTerminal` tells whether an agent has a terminal window.
QWidget *makeTeamDestination(AppContext &context, UIContext &ui, DestinationContext &destination,
                             std::function<bool(const QString &agentId)> hasTerminal,
                             QWidget *parent);
