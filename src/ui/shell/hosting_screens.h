#pragma once

#include <memory>

class AppContext;
class DestinationScreens;
class HostedPublishSheets;
class UIContext;
struct HostedProjectsListServices;

// The sheets the publish centre's "Publish" panels show, installed as the centre's panel maker;
// the sheet opens only https links. The centre's maker must be cleared before they go.
std::unique_ptr<HostedPublishSheets> makePublishSheets(AppContext &context);

// The hosted-projects list's "Open" (the browser), "Copy link" (the clipboard) and details
// sheets.
HostedProjectsListServices hostedProjectsListServices(UIContext &ui);

// What has been published (the Published destination, over the shared hosted-projects store and
// the program's client), the General pane's switch and autostart entry, and the Account pane's
// hosted projects (over the client only while signed in).
void addHostingScreens(DestinationScreens &screens, AppContext &context, UIContext &ui);
