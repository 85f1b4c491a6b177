/*
 * Supplies the kit's placeholder widgets that ArtifactPages hands out unless a subclass overrides
 * its make functions. The file view keeps its inputs through the base class and changes only its
 * title when a file is set. The rail and the skeleton are filled once and don't follow the file or
 * its presentation afterwards. Every widget is created under the parent passed in, so Qt's parent
 * ownership frees it.
 */
#include "artifact_pages.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/skeletons.h"

#include <QVBoxLayout>

namespace {

// The file's name over the kit's "not built yet" message.
class PlaceholderFileView final : public ArtifactFileView
{
public:
    PlaceholderFileView(ArtifactFileInputs inputs, QWidget *parent)
        : ArtifactFileView(std::move(inputs), parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        TWEmptyState::Options options;
        options.systemImage = QStringLiteral("doc");
        options.title = QStringLiteral("File");
        options.message = QStringLiteral("This file's page is not part of this build yet.");
        options.size = TWEmptyState::Size::Embedded;
        m_placeholder = new TWEmptyState(options, this);
        m_placeholder->setObjectName(QStringLiteral("artifactFile.notBuilt"));
        column->addWidget(m_placeholder);
    }
    void setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref) override
    {
        Q_UNUSED(object)
        m_placeholder->setTitle(ref.filename);
    }

private:
    TWEmptyState *m_placeholder = nullptr;
};

} // namespace

ArtifactFileView::ArtifactFileView(ArtifactFileInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("artifactFile"));
}

void ArtifactFileView::setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref)
{
    Q_UNUSED(object)
    Q_UNUSED(ref)
}

// Does nothing in the base, and PlaceholderFileView doesn't override it, so a phase change leaves
// the placeholder as it is.
void ArtifactFileView::setPhase(const ObjectDetailViewModel::ArtifactPhase &phase)
{
    Q_UNUSED(phase)
}

ArtifactFileView *ArtifactPages::makeFileView(ArtifactFileInputs inputs, QWidget *parent)
{
    return new PlaceholderFileView(std::move(inputs), parent);
}

ArtifactFilesRail *ArtifactPages::makeFilesRail(ArtifactRailInputs inputs, QWidget *parent)
{
    // Nothing of the inputs is kept, so this rail never calls onSelect and doesn't mark the file
    // that is open.
    Q_UNUSED(inputs)
    auto *rail = new ArtifactFilesRail(parent);
    rail->setObjectName(QStringLiteral("objectPane.rail"));
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    TWEmptyState::Options options;
    options.systemImage = QStringLiteral("doc.on.doc");
    options.title = QStringLiteral("Files");
    options.message = QStringLiteral("The files rail is not part of this build yet.");
    column->addWidget(new TWEmptyState(options, rail));
    rail->setFixedWidth(240);
    return rail;
}

QWidget *ArtifactPages::makePageSkeleton(const ArtifactContentSkeleton &content, QWidget *parent)
{
    // The shape is ignored: Markdown, pictures and plain text all get the same eight rows.
    Q_UNUSED(content)
    TWListSkeleton::Options options;
    options.rows = 8;
    options.verticalPadding = 24;
    options.horizontalPadding = 24;
    options.label = QStringLiteral("Loading the file");
    auto *skeleton = new TWListSkeleton(m_shimmer, options, parent);
    skeleton->setObjectName(QStringLiteral("artifactPage.skeleton"));
    return skeleton;
}
