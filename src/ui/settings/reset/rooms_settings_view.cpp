#include "rooms_settings_view.h"

#include "api/api_client.h"
#include "models/rooms_settings_model.h"
#include "rooms/work_packages_service.h"
#include "teams/recipe_store.h"

RoomsSettingsView::RoomsSettingsView(APIClient &api, QString workspaceId,
                                     WorkspaceCapabilities capabilities, bool embedded,
                                     RecipeStore &recipes, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_rooms(std::make_unique<APIWorkPackagesService>(api, std::move(workspaceId)))
    , m_recipes(recipes)
{
    Q_UNUSED(capabilities)
    Q_UNUSED(embedded)
    Q_UNUSED(defaults)
}

RoomsSettingsView::~RoomsSettingsView() = default;

void RoomsSettingsView::setCapabilities(const WorkspaceCapabilities &capabilities)
{
    Q_UNUSED(capabilities)
}
