#pragma once

#include <functional>
#include <memory>

class AppContext;
class ArtifactFileScreens;
class DestinationScreens;
class HostedPublishFileButtonMaker;
class PublishSheets;
class UIContext;
struct ArtifactScreenServices;
struct ConversationFeedShared;
struct ObjectPageServices;

// What the object pages are built over, for the run: the file screens over the roster, the
// persona store and the diagnostics' claims with the publish control over `sheets`, and an
// object's own conversation over the feed services `shared` gives (the Lobby window's). Each
// member refers to those above it. The publish control and the file screens are the program's
// own types, so the object pages cannot be handed the kit's placeholders.
struct FileScreens
{
    std::unique_ptr<HostedPublishFileButtonMaker> publishButtons;
    std::unique_ptr<ArtifactScreenServices> services;
    std::unique_ptr<ArtifactFileScreens> pages;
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
