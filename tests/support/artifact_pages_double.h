#pragma once

#include "ui/artifacts/artifact_pages.h"

#include <QList>
#include <QPointer>

namespace TestSupport {

// The file page as the object page drives it: what it was told and what it hands back. Its
// `discuss` is the person's "Discuss selection…" on the text it would show.
class RecordingArtifactFileView final : public ArtifactFileView
{
public:
    using ArtifactFileView::ArtifactFileView;

    void setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref) override
    {
        refs.append(ref);
        ArtifactFileView::setFile(object, ref);
    }
    void setPhase(const ObjectDetailViewModel::ArtifactPhase &phase) override
    {
        phases.append(phase);
    }
    void discuss(const QString &excerpt) { inputs().onDiscuss(excerpt); }
    QCoro::Task<std::optional<QByteArray>> loadBytes() { return inputs().loadBytes(); }

    QList<ArtifactRef> refs;
    QList<ObjectDetailViewModel::ArtifactPhase> phases;
};

// The file screens as the object page reaches them, keeping the file pages it made.
class RecordingArtifactPages final : public ArtifactPages
{
public:
    using ArtifactPages::ArtifactPages;

    ArtifactFileView *makeFileView(ArtifactFileInputs inputs, QWidget *parent) override
    {
        auto *view = new RecordingArtifactFileView(std::move(inputs), parent);
        fileViews.append(view);
        return view;
    }
    RecordingArtifactFileView *lastFileView() const
    {
        return fileViews.isEmpty() ? nullptr : fileViews.last().data();
    }

    QList<QPointer<RecordingArtifactFileView>> fileViews;
};

} // namespace TestSupport
