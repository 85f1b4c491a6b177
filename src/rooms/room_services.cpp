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
    // The screens over the old model were handed to `deleteLater()` before it: it goes after
    // them, and what reaches them in between reads it still alive. Its coroutines check for it
    // after each wait.
    if (WorkPackagesViewModel *old = m_workPackages.release()) {
        QObject::disconnect(old, nullptr, &nav, nullptr);
        old->stopAutoRefresh();
        // Held by the navigation until then, so that a run ending first still deletes it.
        old->setParent(&nav);
        old->deleteLater();
    }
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
