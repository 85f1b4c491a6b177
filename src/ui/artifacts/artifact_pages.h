#pragma once

#include "api/artifact_ref.h"
#include "memory/artifacts/object_artifact.h"
#include "memory/object_detail_records.h"
#include "memory/object_detail_view_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class ShimmerClock;
class TWEmptyState;

// The file screens' part of an object page: the page of one file and the placeholder shown while
// its object loads. The object page reaches them only through ArtifactPages; until the file
// screens are built, the default draws the kit's placeholders.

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
    std::function<QCoro::Task<std::optional<QByteArray>>()> loadBytes;
    std::function<void(const QString &excerpt)> onDiscuss;
};

// The page of one file, built once per object page and told the file and its preview's state.
// This one is the placeholder: the file's name over the kit's "not built yet" message.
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
    TWEmptyState *m_placeholder = nullptr;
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

private:
    ShimmerClock &m_shimmer;
};
