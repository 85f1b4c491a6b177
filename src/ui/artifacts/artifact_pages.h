#pragma once

#include "api/artifact_ref.h"
#include "foundation/hook.h"
#include "memory/artifacts/object_artifact.h"
#include "memory/object_detail_records.h"
#include "memory/object_detail_view_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class APIClient;
class ShimmerClock;

// The file screens' part of an object page: the page of one file, the placeholder shown while
// its object loads and the files rail beside it. The object page and its pane reach them only
// through ArtifactPages, whose default draws the kit's placeholders (for screens composed
// without the file screens); the program's are ArtifactFileScreens.

// What the file page's placeholder is shaped like.
struct ArtifactContentSkeleton
{
    ObjectArtifact::Presentation presentation = ObjectArtifact::Presentation::PlainText;
    int waveStart = 0;
    std::optional<int> waveSteps;
};

// What the object page hands the file page: the file's bytes when it needs them (none when they
// can't be read), and where a passage the person asks to discuss goes.
struct ArtifactFileInputs
{
    Required<QCoro::Task<std::optional<QByteArray>>()> loadBytes;
    Required<void(const QString &excerpt)> onDiscuss;
};

// The page of one file, built once per object page and told the file and its preview's state.
class ArtifactFileView : public QWidget
{
    Q_OBJECT
public:
    explicit ArtifactFileView(ArtifactFileInputs inputs, QWidget *parent = nullptr);

    virtual void setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref);
    virtual void setPhase(const ObjectDetailViewModel::ArtifactPhase &phase);

protected:
    const ArtifactFileInputs &inputs() const { return m_inputs; }

private:
    ArtifactFileInputs m_inputs;
};

// What the files rail of an object pane lists and where a pick goes.
struct ArtifactRailInputs
{
    APIClient &api;
    QString workspaceId;
    // The file open beside the rail.
    QString selectedID;
    Required<void(const QString &objectId)> onSelect;
};

// The files rail beside an object's page (named "objectPane.rail"), told when another file opens.
class ArtifactFilesRail : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSelectedID(const QString &objectId) { Q_UNUSED(objectId) }
};

// The file screens' views for object pages; the default's are placeholders.
class ArtifactPages
{
public:
    explicit ArtifactPages(ShimmerClock &shimmer)
        : m_shimmer(shimmer)
    { }
    virtual ~ArtifactPages() = default;

    virtual ArtifactFileView *makeFileView(ArtifactFileInputs inputs, QWidget *parent);
    // Read as "Loading the file".
    virtual QWidget *makePageSkeleton(const ArtifactContentSkeleton &content, QWidget *parent);
    virtual ArtifactFilesRail *makeFilesRail(ArtifactRailInputs inputs, QWidget *parent);

private:
    ShimmerClock &m_shimmer;
};
