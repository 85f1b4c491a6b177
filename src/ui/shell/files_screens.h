#pragma once

#include <functional>
#include <memory>

class AppContext;
class ArtifactPages;
class DestinationScreens;
class HostedPublishFileButtons;
class PublishSheets;
class UIContext;
struct ArtifactScreenServices;
struct ConversationFeedShared;
struct ObjectPageServices;

// What the object pages are built over, for the run: the file screens over the roster, the
// persona store and the diagnostics' claims with the publish control over `sheets`, and an
// object's own conversation over the feed services `shared` gives (the Lobby window's). Each
// member refers to those above it.
struct FileScreens
{
    std::unique_ptr<HostedPublishFileButtons> publishButtons;
    std::unique_ptr<ArtifactScreenServices> services;
    std::unique_ptr<ArtifactPages> pages;
    std::unique_ptr<ObjectPageServices> objectPages;

    FileScreens();
    FileScreens(FileScreens &&) noexcept;
    FileScreens &operator=(FileScreens &&) noexcept;
    ~FileScreens();
};
FileScreens makeFileScreens(AppContext &context, UIContext &ui, PublishSheets &sheets,
                            std::function<ConversationFeedShared &()> shared);

// The Files destination over the program's client and `files`; a row opens its object through
// the pane.
void addFileScreens(DestinationScreens &screens, AppContext &context, const FileScreens &files);
