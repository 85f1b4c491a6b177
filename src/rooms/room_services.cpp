#include "rooms/room_services.h"
#include "foundation/app_paths.h"

#include "rooms/work_packages_view_model.h"

RoomServices::RoomServices(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                           SystemModelOneShot &systemModel, const QString &rulesPath,
                           UserDefaults &defaults)
    : nav(defaults)
    , resumes(clock)
    , coordinatorOverrides(
          clock, AppPaths::applicationSupportPath() + QStringLiteral("/room-coordinators"))
    , rules(rulesPath, clock, sleeper)
    , workSummaries(systemModel, clock)
{ }
RoomServices::~RoomServices() = default;

void RoomServices::setWorkPackages(std::unique_ptr<WorkPackagesViewModel> model)
{
    m_workPackages = std::move(model);
    WorkPackagesViewModel *rooms = m_workPackages.get();
    if (!rooms)
        return;
    RoomsNav *navigation = &nav;
    QObject::connect(rooms, &WorkPackagesViewModel::listLoadedChanged, &nav, [rooms, navigation] {
        navigation->setRooms(liveRooms(rooms->summaries()));
        if (rooms->listLoaded())
            navigation->setHasLoadedAnyWorkspace(true);
    });
}
