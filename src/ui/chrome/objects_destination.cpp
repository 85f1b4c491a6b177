#include "objects_destination.h"

#include "ui/memory/memory_home_view.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/objects_view.h"

#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ObjectsDestination::ObjectsDestination(APIClient &api, QString workspaceId,
                                       const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                                       CollectionsService &collections, const MemoryNames &names,
                                       std::function<void(const QString &)> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_model(new ObjectsViewModel(api, std::move(workspaceId), pageSize, clock, this))
    , m_view(new ObjectsView(*m_model, std::move(onOpen), clock, shimmer, collections, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->followNames(names);
}

ObjectsDestination::~ObjectsDestination()
{
    // The page reads the model to its end.
    delete m_view;
}
