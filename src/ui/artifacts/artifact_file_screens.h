#pragma once

#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/artifacts/artifact_screen_services.h"

// The file screens of the program's object pages: the file page, its page-shaped skeleton and
// the files rail over a store of its own, loaded once with the open file's room first.
class ArtifactFileScreens final : public ArtifactPages
{
public:
    ArtifactFileScreens(const ArtifactScreenServices &services, ArtifactFilePage::Files files = {});

    ArtifactFileView *makeFileView(ArtifactFileInputs inputs, QWidget *parent) override;
    QWidget *makePageSkeleton(const ArtifactContentSkeleton &content, QWidget *parent) override;
    ArtifactFilesRail *makeFilesRail(ArtifactRailInputs inputs, QWidget *parent) override;

    const ArtifactScreenServices &services() const { return m_services; }

private:
    const ArtifactScreenServices &m_services;
    ArtifactFilePage::Files m_files;
};
