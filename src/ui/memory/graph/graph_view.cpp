/*
 * Shows one of four pages, loading, failure, empty or the loaded graph, as the model's phase asks.
 * The constructor gives the model its naming functions, builds all the pages and connects the
 * model's signals to render(), which picks the page and fills in the header and notes. Map and
 * list work on the same model, so they share its graph and focus. User actions flow back as calls
 * to load() or showMore(), or as an object id passed to the open callback. Names take their own
 * path: rooms found in loaded facts are requested from m_names, and its notice makes the model
 * rename.
 */
#include "graph_view.h"

#include "graph_canvas.h"
#include "graph_surface.h"
#include "graph_tree_view.h"
#include "memory/graph/graph_texts.h"
#include "memory/graph/graph_view_model.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/memory/link_object_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *borderless(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(kitFont(Tokens::typeCallout));
    button->setIcon(kitIcon(symbol, 14, Tokens::accent));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

GraphView::GraphView(GraphViewModel &model, MemoryNames names,
                     Required<void(const QString &)> onOpenObject, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_names(names)
    , m_onOpenObject(std::move(onOpenObject))
{
    // A fact's node reads as its sentence, its room named once the room's title is known.
    const ObjectNames named = m_names.objectNames();
    // The model keeps these functions, so they capture a copy of the names and not this screen,
    // whose lifetime they don't depend on.
    m_model.titleOf
        = [named](const MemoryObjectDTO &object) { return ObjectNaming::title(object, named); };
    // A fact known only by its key (a relationship's end, the root as chosen) reads as what the
    // key is about, never as the key.
    m_model.titleOfStored = [named](const std::optional<QString> &type, const QString &title) {
        // An absent type never equals "fact", so it takes the second branch, and *type is read
        // only when it holds a value.
        return type == QStringLiteral("fact") ? ObjectNaming::title(*type, title, named)
                                              : ObjectNaming::endTitle(title, named);
    };
    // Each new graph may bring facts from rooms not named yet. Objects that aren't facts are
    // skipped, and the ids are passed on as found, without removing duplicates.
    connect(&m_model, &GraphViewModel::graphChanged, this, [this] {
        QStringList rooms;
        for (const MemoryObjectDTO &object : m_model.loadedObjects()) {
            if (const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofObject(object))
                rooms << FactReading::roomIds(*fact);
        }
        m_names.want(rooms);
    });
    // This closes the loop: the room titles asked for above arrive later, and the model then has
    // to work out its titles again.
    m_names.follow(this, [this] { m_model.renamed(); });
    setObjectName(QStringLiteral("graph.view"));
    setWindowTitle(QStringLiteral("Graph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *background = new GraphSurface(Tokens::canvas, 0, this);
    layout->addWidget(background);
    auto *inside = new QVBoxLayout(background);
    inside->setContentsMargins(0, 0, 0, 0);
    m_phases = new QStackedWidget(background);
    inside->addWidget(m_phases);

    m_loading = new TWLoadingState(QStringLiteral("Building graph"), m_phases);
    // The callback captures the model's address rather than this screen. It only asks for a load;
    // the page changes when the model signals its new phase.
    GraphViewModel *shared = &m_model;
    m_error = new TWErrorState(
        QStringLiteral("Couldn't load graph"), QString(), QStringLiteral("Refresh"),
        [shared] { shared->load(); }, m_phases);
    m_error->setObjectName(QStringLiteral("graph.failed"));
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("point.3.connected.trianglepath.dotted");
    empty.title = QStringLiteral("Nothing connects here yet.");
    empty.message = QStringLiteral("This object has no relationships yet. Add one with Link, or "
                                   "connections from MCP or the API will appear here.");
    empty.actionTitle = QStringLiteral("Link to an object");
    empty.action = [this] { showLink(); };
    m_empty = new TWEmptyState(empty, m_phases);
    m_empty->setObjectName(QStringLiteral("graph.empty"));
    m_loaded = buildLoaded();
    // The first widget added to a stack becomes its current one, so the loading page is in front
    // until render() chooses.
    for (QWidget *phase :
         {m_loading, static_cast<QWidget *>(m_error), static_cast<QWidget *>(m_empty), m_loaded})
        m_phases->addWidget(phase);

    connect(&m_model, &GraphViewModel::phaseChanged, this, &GraphView::render);
    // The map and the list were built above and connected first; Qt calls slots in order of
    // connection, so on graphChanged the list has refreshed before render() runs.
    connect(&m_model, &GraphViewModel::graphChanged, this, &GraphView::render);
    // The model may already have left its first phase, and no signal would come for that.
    render();
}

GraphView::~GraphView()
{
    // The sheet's create outlives it; its callbacks hold pointers, not this screen.
    closeLink();
}

// Creates the widgets that render() and setMode() use without a null check, so it has to run
// before either of them. The constructor puts the returned page in the stack.
QWidget *GraphView::buildLoaded()
{
    auto *page = new QWidget(m_phases);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new TWText({}, Tokens::typeTitle3, Tokens::ink, page);
    m_title->setObjectName(QStringLiteral("graph.title"));
    m_title->setElided(true);
    titles->addWidget(m_title);
    m_count = new TWText({}, Tokens::typeCaption, Tokens::inkTertiary, page);
    m_count->setObjectName(QStringLiteral("graph.count"));
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    m_link = borderless(QStringLiteral("Link"), QStringLiteral("link"), page);
    m_link->setObjectName(QStringLiteral("graph.link"));
    m_link->setToolTip(QStringLiteral("Connect this object to another"));
    connect(m_link, &QPushButton::clicked, this, &GraphView::showLink);
    header->addWidget(m_link, 0, Qt::AlignTop);
    m_modeControl
        = new TWSegmentedControl({{QVariant::fromValue(int(Mode::Canvas)), QStringLiteral("Map")},
                                  {QVariant::fromValue(int(Mode::List)), QStringLiteral("List")}},
                                 int(Mode::Canvas), QStringLiteral("Graph presentation"), page);
    m_modeControl->setObjectName(QStringLiteral("graph.mode"));
    m_modeControl->setAccessibleDescription(
        QStringLiteral("Switch between the visual map and an equivalent list"));
    m_modeControl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_modeControl, &TWSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setMode(Mode(value.toInt())); });
    header->addWidget(m_modeControl, 0, Qt::AlignTop);
    column->addLayout(header);

    m_notes = new GraphSurface(Tokens::surface, 12, page);
    m_notes->setObjectName(QStringLiteral("graph.notes"));
    auto *notes = new QVBoxLayout(m_notes);
    notes->setContentsMargins(12, 12, 12, 12);
    notes->setSpacing(4);
    // Three lines at most, built once and shown as the graph asks.
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(m_notes);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *symbol = new TWSymbolView(QStringLiteral("info.circle"), 10, line);
        symbol->setColor(Tokens::inkTertiary);
        row->addWidget(symbol);
        row->addWidget(new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, line), 1);
        notes->addWidget(line);
        // The lines are kept in display order, since render() matches note i to line i.
        m_noteLines.append(line);
    }
    m_showMore = borderless(QStringLiteral("Show more connections"),
                            QStringLiteral("plus.magnifyingglass"), m_notes);
    m_showMore->setObjectName(QStringLiteral("graph.showMore"));
    m_showMore->setAccessibleDescription(QStringLiteral("Expands the graph by one bounded layer"));
    connect(m_showMore, &QPushButton::clicked, this, [this] { m_model.showMore(); });
    // The button is a child of the notes box, so it disappears with the box whenever the graph has
    // no notes.
    notes->addWidget(m_showMore, 0, Qt::AlignLeft);
    column->addWidget(m_notes);

    m_content = new QStackedWidget(page);
    const auto open = [this](const QString &id) { m_onOpenObject(id); };
    // The motion setting is read once, here; the canvas holds it as a constant.
    m_canvas = new GraphCanvas(m_model, open, reduceMotion(this), m_content);
    m_list = new GraphTreeView(m_model, open, m_content);
    m_content->addWidget(m_canvas);
    m_content->addWidget(m_list);
    column->addWidget(m_content, 1);
    return page;
}

void GraphView::render()
{
    using Case = GraphViewModel::Phase::Case;
    const GraphViewModel::Phase &phase = m_model.phase();
    // Every phase but Loaded returns before the graph is read, so the header and notes behind
    // those pages keep their last texts.
    switch (phase.kind) {
    case Case::Loading:
        m_phases->setCurrentWidget(m_loading);
        return;
    case Case::Failed:
        m_error->setMessage(phase.failure);
        m_phases->setCurrentWidget(m_error);
        return;
    case Case::Empty:
        m_phases->setCurrentWidget(m_empty);
        return;
    case Case::Loaded:
        break;
    }
    const GraphContext &graph = m_model.graph();
    m_title->setText(GraphTexts::headerTitle(graph, m_model.rootId(), m_model.rootTitle()));
    m_count->setText(GraphTexts::connectionCountText(graph));
    const QStringList notes = GraphTexts::notes(graph);
    m_notes->setVisible(!notes.isEmpty());
    // Lines are reused and never added: with 2 notes the first two lines show and the third hides,
    // and the loop would not reach a fourth note.
    for (qsizetype i = 0; i < m_noteLines.size(); ++i) {
        QWidget *line = m_noteLines.at(i);
        line->setVisible(i < notes.size());
        // The lookup is by type alone and relies on each line holding a single TWText.
        if (i < notes.size())
            line->findChild<TWText *>()->setText(notes.at(i));
    }
    // The page comes forward last, once its texts match the new graph.
    m_phases->setCurrentWidget(m_loaded);
}

QWidget *GraphView::currentPhaseView() const
{
    return m_phases->currentWidget();
}

void GraphView::setMode(Mode mode)
{
    m_mode = mode;
    // After a click the control already shows this mode; a direct call to setMode needs this line
    // to keep the control in step with the content.
    m_modeControl->setSelection(int(mode));
    m_content->setCurrentWidget(mode == Mode::Canvas ? static_cast<QWidget *>(m_canvas) : m_list);
}

void GraphView::showLink()
{
    // A non-null pointer means a sheet is open, so a second request leaves it as it is.
    if (m_linkSheet)
        return;
    // The sheet's work can finish after the screen or the model is gone. QPointer turns null when
    // its object is destroyed, and each callback tests it before use.
    QPointer<GraphViewModel> model(&m_model);
    QPointer<GraphView> self(this);
    m_linkSheet = new LinkObjectSheet(
        m_model.api(), m_model.workspaceId(), m_model.rootId(),
        GraphTexts::headerTitle(m_model.graph(), m_model.rootId(), m_model.rootTitle()), m_names,
        [model] {
            if (model)
                model->load();
        },
        [self] {
            if (self)
                self->closeLink();
        },
        this);
    m_linkSheet->open();
}

void GraphView::closeLink()
{
    // Both the sheet's own callback and the destructor come here, so having no sheet is a normal
    // case.
    if (!m_linkSheet)
        return;
    m_linkSheet->hide();
    // The call may come from inside the sheet's callback, where deleting it at once would destroy
    // an object still running. Hiding takes it off the screen now, and clearing the pointer lets
    // showLink() open a new one.
    m_linkSheet->deleteLater();
    m_linkSheet = nullptr;
}
