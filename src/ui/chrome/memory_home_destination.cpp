#include "memory_home_destination.h"

#include "memory/memory_home_view_model.h"

#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

MemoryHomeDestination::MemoryHomeDestination(APIClient &api, QString workspaceId,
                                             MemoryHomeActions actions, MemoryNames names,
                                             QWidget *parent)
    : QWidget(parent)
    , m_model(new MemoryHomeViewModel(api, std::move(workspaceId), this))
    , m_view(new MemoryHomeView(*m_model, std::move(actions), names, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

MemoryHomeDestination::~MemoryHomeDestination()
{
    // The page reads the model to its end.
    delete m_view;
}
