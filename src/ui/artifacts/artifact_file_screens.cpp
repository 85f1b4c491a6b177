/*
 * Builds the widgets of an object's file page by handing them the shared services, which are held
 * by reference and so must outlive this object and what it makes.
 */
#include "artifact_file_screens.h"

#include "memory/artifacts/artifact_nav_store.h"
#include "ui/artifacts/artifact_nav_rail.h"
#include "ui/artifacts/artifact_skeletons.h"

ArtifactFileScreens::ArtifactFileScreens(const ArtifactScreenServices &services,
                                         ArtifactFilePage::Files files)
    : ArtifactPages(services.shimmer)
    , m_services(services)
    , m_files(std::move(files))
{ }

ArtifactFileView *ArtifactFileScreens::makeFileView(ArtifactFileInputs inputs, QWidget *parent)
{
    return new ArtifactFilePage(std::move(inputs), m_services, m_files, parent);
}

QWidget *ArtifactFileScreens::makePageSkeleton(const ArtifactContentSkeleton &content,
                                               QWidget *parent)
{
    return new ArtifactPageSkeleton(m_services.shimmer, content, parent);
}

ArtifactFilesRail *ArtifactFileScreens::makeFilesRail(ArtifactRailInputs inputs, QWidget *parent)
{
    auto *store = new ArtifactNavStore(inputs.api, inputs.workspaceId);
    auto *rail = new ArtifactNavRail(*store, inputs.selectedID, std::move(inputs.onSelect),
                                     m_services.shimmer, parent);
    // The rail holds the store by reference. As its child, the store is deleted in the rail's
    // QObject base destructor, after the rail's own members are gone.
    store->setParent(rail);
    // Started after the rail has connected, so no change signal is missed.
    QCoro::connect(store->reload(inputs.selectedID), rail, [] {});
    return rail;
}
