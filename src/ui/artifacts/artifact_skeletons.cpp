/*
 * Lays out the loading placeholders from shimmer blocks and gives each block a phase, so that one
 * wave seems to run down the whole page. The page skeleton takes steps 0 to 2 for its title,
 * header and action row, then embeds a content skeleton whose wave starts at step 3. The two agree
 * only because contentFor and rowPhase divide the same 0.62 span by the same number of steps.
 * Everything is built in the constructors, and nothing changes afterwards.
 */
#include "artifact_skeletons.h"

#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using Presentation = ObjectArtifact::Presentation;

constexpr int skeletonPageMeasure = 760;
// The text lines' widths; 0 fills the width.
constexpr int lineWidths[] = {0, 0, 260, 0, 0, 180, 0, 220};

bool isPicture(Presentation presentation)
{
    return presentation == Presentation::Image || presentation == Presentation::Svg
        || presentation == Presentation::Html;
}

// An empty width leaves the block free to stretch, so 0 in the table never becomes a bar of no
// width.
std::optional<qreal> widthOf(int width)
{
    return width == 0 ? std::nullopt : std::optional<qreal>(width);
}

} // namespace

ArtifactContentSkeletonView::ArtifactContentSkeletonView(ShimmerClock &shimmer,
                                                         const ArtifactContentSkeleton &content,
                                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("artifactFile.skeleton"));
    setAccessibleName(QStringLiteral("Loading the file"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (isPicture(content.presentation)) {
        column->addWidget(
            new TWSkeleton(shimmer, 12, std::nullopt, 240, wavePhase(content, 0), this));
        // A picture is one block at step 0, so the text lines below don't apply.
        return;
    }
    column->setSpacing(12);
    const bool heading = content.presentation == Presentation::Markdown;
    if (heading)
        column->addWidget(new TWSkeleton(shimmer, 6, 180, 22, wavePhase(content, 0), this), 0,
                          Qt::AlignLeft);
    // The count must match the entries of lineWidths. With a heading at step 0 the lines move to
    // steps 1 to 8, otherwise they take 0 to 7.
    for (int i = 0; i < 8; ++i) {
        const int width = lineWidths[i];
        auto *line = new TWSkeleton(shimmer, 4, widthOf(width), 12,
                                    wavePhase(content, heading ? i + 1 : i), this);
        // A stretching line must have no alignment, because Qt would then hold it to its size hint
        // instead of filling the cell.
        column->addWidget(line, 0, width == 0 ? Qt::Alignment() : Qt::AlignLeft);
    }
}

// Spreads the steps evenly from 0 to 0.62 and clamps at both ends. For plain text with the
// defaults, n is 8 and position 7 gives 7 × 0.62 / 7 = 0.62; with waveStart 3 and waveSteps 11,
// position 0 gives 3 × 0.62 / 10 = 0.186.
qreal ArtifactContentSkeletonView::wavePhase(const ArtifactContentSkeleton &content, int position)
{
    const int e = position + content.waveStart;
    int n = 0;
    if (!content.waveSteps) {
        if (isPicture(content.presentation))
            return 0;
        n = content.presentation == Presentation::Markdown ? 9 : 8;
    } else {
        // Fewer than two steps would make the divisor m zero or negative.
        if (*content.waveSteps < 2)
            return 0;
        n = *content.waveSteps;
    }
    const int m = n - 1;
    if (e <= 0)
        return 0;
    return std::min(m, e) * 0.62 / m;
}

// Always plain text lines, whatever the presentation; only the step count varies. For a picture's
// 4 steps the last step is 3, where the content begins, so all eight lines share phase 0.62.
ArtifactContentSkeleton ArtifactPageSkeleton::contentFor(Presentation presentation)
{
    const int steps = isPicture(presentation)    ? 4
        : presentation == Presentation::Markdown ? 12
                                                 : 11;
    return {Presentation::PlainText, 3, steps};
}

qreal ArtifactPageSkeleton::rowPhase(Presentation presentation, int row)
{
    // Each value is one less than the steps in contentFor; change them together or the wave jumps
    // between the action row and the content.
    const int s = isPicture(presentation) ? 3 : presentation == Presentation::Markdown ? 11 : 10;
    return row * 0.62 / s;
}

ArtifactPageSkeleton::ArtifactPageSkeleton(ShimmerClock &shimmer,
                                           const ArtifactContentSkeleton &content, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("artifactPage.skeleton"));
    setAccessibleName(QStringLiteral("Loading the file"));
    // Only the presentation is used here; the waveStart and waveSteps passed in are ignored.
    const Presentation presentation = content.presentation;
    const qreal header = rowPhase(presentation, 1);
    const qreal actions = rowPhase(presentation, 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    auto *title = new QWidget(this);
    title->setMaximumWidth(skeletonPageMeasure);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(new TWSkeleton(shimmer, 6, 240, 24, 0, title));
    titleRow->addStretch();
    column->addWidget(title);
    column->addWidget(new TWDivider(Qt::Horizontal, this));

    auto *body = new QWidget(this);
    body->setMaximumWidth(skeletonPageMeasure);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->addWidget(new TWSkeleton(shimmer, 6, 24, 24, header, body), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(new TWSkeleton(shimmer, 6, 220, 22, header, body));
    texts->addWidget(new TWSkeleton(shimmer, 4, 160, 12, header, body));
    auto *author = new QHBoxLayout;
    author->setSpacing(4);
    author->addWidget(new TWSkeleton(shimmer, 9, 18, 18, header, body));
    author->addWidget(new TWSkeleton(shimmer, 4, 80, 12, header, body));
    author->addStretch();
    texts->addLayout(author);
    headerRow->addLayout(texts);
    headerRow->addStretch();
    stack->addLayout(headerRow);
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    for (const int width : {72, 96, 80})
        actionRow->addWidget(new TWSkeleton(shimmer, 6, width, 26, actions, body));
    actionRow->addStretch();
    stack->addLayout(actionRow);
    stack->addWidget(new TWDivider(Qt::Horizontal, body));
    stack->addWidget(new ArtifactContentSkeletonView(shimmer, contentFor(presentation), body));
    column->addWidget(body);
    column->addStretch();
}
