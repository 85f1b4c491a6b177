#include "graph_destination.h"

#include "memory/graph/graph_model.h"
#include "ui/chrome/graph_root.h"
#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"
#include "ui/memory/graph_root_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

GraphContent::GraphContent(GraphRoot &root, APIClient &api, QString workspaceId, MemoryNames names,
                           ScreenFactory makeScreen, Required<void(const QString &)> onOpenObject,
                           QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_names(names)
    , m_makeScreen(std::move(makeScreen))
    , m_onOpenObject(std::move(onOpenObject))
{
    setObjectName(QStringLiteral("destination.graph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&root, &GraphRoot::changed, this, &GraphContent::render);
    render();
}

GraphContent::~GraphContent() = default;

QString GraphContent::centeredOnText(const QString &title)
{
    return QStringLiteral("Centered on ") + (title.isEmpty() ? QStringLiteral("object") : title);
}

void GraphContent::render()
{
    // The pick or the button that changed the centre may still be on the stack: the old part
    // leaves the tree now and goes later. Hidden first: a shown widget taken out of its parent
    // is shown again as a window of its own on the next turn (and its graph loads).
    if (m_shown) {
        m_shown->hide();
        m_shown->setParent(nullptr);
        m_shown->deleteLater();
    }
    m_header = nullptr;
    const std::optional<GraphRootSelection> &root = m_root.selection();
    GraphRoot *centre = &m_root;
    if (!root) {
        m_shown = new GraphRootPicker(
            m_api, m_workspaceId, {}, QStringLiteral("Choose an object to center the graph"),
            m_names,
            [centre](const PickedObject &picked) {
                centre->setSelection(GraphRootSelection {picked.id, picked.title, picked.typeSlug});
            },
            this);
        m_shown->setObjectName(QStringLiteral("graph.picker"));
        layout()->addWidget(m_shown);
        return;
    }
    m_shown = new QWidget(this);
    auto *column = new QVBoxLayout(m_shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headerRow = new QWidget(m_shown);
    auto *line = new QHBoxLayout(headerRow);
    line->setContentsMargins(24, 8, 24, 8);
    line->setSpacing(8);
    auto *scope = new QLabel(headerRow);
    scope->setPixmap(kitIconPixmap(QStringLiteral("scope"), 10, Tokens::inkTertiary.resolve(this)));
    line->addWidget(scope);
    m_header = new QLabel(centeredOnText(root->title), headerRow);
    m_header->setObjectName(QStringLiteral("graph.centeredOn"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(kitFont(Tokens::typeCaption));
    line->addWidget(m_header);
    line->addStretch();
    auto *change = new QPushButton(QStringLiteral("Change center"), headerRow);
    change->setObjectName(QStringLiteral("graph.changeCenter"));
    change->setFlat(true);
    change->setFont(kitFont(Tokens::typeCaption));
    connect(change, &QPushButton::clicked, this, [centre] { centre->setSelection(std::nullopt); });
    line->addWidget(change);
    column->addWidget(headerRow);
    column->addWidget(new GraphDestination(m_makeScreen(m_workspaceId, root->id, root->title,
                                                        root->typeSlug, m_onOpenObject),
                                           m_shown),
                      1);
    layout()->addWidget(m_shown);
}

GraphDestination::GraphDestination(GraphScreen screen, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(screen.model))
    , m_view(screen.view)
{
    setObjectName(QStringLiteral("graph.destination"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setParent(this);
    layout->addWidget(m_view);
}

// The screen reads the model: it goes first.
GraphDestination::~GraphDestination()
{
    delete m_view;
}

void GraphDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per appearance.
    m_model->load();
}
