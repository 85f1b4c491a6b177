#pragma once

#include "ui/artifacts/artifact_pages.h"

#include <QWidget>

class ShimmerClock;

// The file page's content placeholder, shaped by the presentation: one 240 px block for a
// picture or page, else (a heading bar for Markdown and) eight text lines; its blocks shimmer
// as one wave. Read as "Loading the file".
class ArtifactContentSkeletonView final : public QWidget
{
    Q_OBJECT
public:
    ArtifactContentSkeletonView(ShimmerClock &shimmer, const ArtifactContentSkeleton &content,
                                QWidget *parent = nullptr);

    // The shimmer phase of block position p: min(n − 1, p + waveStart) × 0.62 / (n − 1).
    static qreal wavePhase(const ArtifactContentSkeleton &content, int position);
};

// The object page's placeholder while the object loads: a title bar, then the file page's
// header, action row and a text skeleton, shimmering top to bottom as one wave. Read as
// "Loading the file".
class ArtifactPageSkeleton final : public QWidget
{
    Q_OBJECT
public:
    ArtifactPageSkeleton(ShimmerClock &shimmer, const ArtifactContentSkeleton &content,
                         QWidget *parent = nullptr);

    // The content skeleton the page holds for a presentation.
    static ArtifactContentSkeleton contentFor(ObjectArtifact::Presentation presentation);
    // The phase of the header's blocks (1) and the action row's (2).
    static qreal rowPhase(ObjectArtifact::Presentation presentation, int row);
};
