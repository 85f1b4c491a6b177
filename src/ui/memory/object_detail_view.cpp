/*
 * Shows one memory object as a page and keeps that page in step with its model. The constructor
 * builds a stack up front: skeleton, failure, not found, a plain notice, and the file page with
 * its tabs. From then on the model's signals drive the refresh methods, which read the model again
 * and switch or refill those widgets. Edits, deletion and links go the other way, from the menu
 * through a dialog or sheet and its callback into the model. Those callbacks hold guarded
 * pointers, because they can run after the page or the model has gone.
 */
#include "object_detail_view.h"

#include "discussion/composer/artifact_quote.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/object_naming_store.h"
#include "foundation/memory_kind.h"
#include "memory/json_value.h"
#include "memory/memory_home.h"
#include "memory/object_detail_view_model.h"
#include "tallowin_kit/clock.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/kit/controls.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/fact_reading.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/object_naming.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/memory/link_object_sheet.h"
#include "ui/memory/object_context_tab.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by the bars and the scrolled columns, so their edges line up.
constexpr int pageMeasure = 760;

// The model's bytes for the file page; none once the model has gone.
QCoro::Task<std::optional<QByteArray>> bytesOf(QPointer<ObjectDetailViewModel> model)
{
    if (!model)
        co_return std::nullopt;
    // The pointer is checked just before this call and is not read after the wait, so a model that
    // goes while the bytes are on their way is not touched here.
    QCoro::Task<std::optional<QByteArray>> fetched = model->artifactData();
    co_return co_await std::move(fetched);
}

// `content` at most 760 px wide, centred in the width it is given.
QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    // The content's stretch of 100 against 1 on each side gives it nearly all the width until it
    // reaches its maximum; the side stretches share what is left. In a frame 1000 px wide the
    // content gets 760 and each side 120.
    row->addStretch(1);
    // Callers may pass content that has no parent yet; the frame owns it from here on.
    content->setParent(frame);
    content->setMaximumWidth(pageMeasure);
    row->addWidget(content, 100);
    row->addStretch(1);
    return frame;
}

// The page column: a scroll view over `content` with 24 px around it, at most 760 px wide.
QScrollArea *pageColumn(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // These margins lie inside the 760 px limit, so at most 712 px is left between them.
    content->setContentsMargins(24, 24, 24, 24);
    QWidget *frame = centred(content, scroll);
    scroll->setWidget(frame);
    // QScrollArea::setWidget turns the widget's background fill on, so it can only be turned off
    // after that call.
    frame->setAutoFillBackground(false);
    return scroll;
}

// A warning that a related object contradicts, conflicts with, supersedes or deprecates this
// one; a click opens it.
QPushButton *trustRow(const RelatedEdge &edge, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("objectPage.trustRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(edge.trustDescription());
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle"), 11, row);
    symbol->setColor(Tokens::warning);
    line->addWidget(symbol);
    auto *text
        = new TWText(edge.trustDescription(), Tokens::typeCaption, Tokens::inkSecondary, row);
    text->setElided(true);
    // Inside a button a label would take the button's text colour.
    text->setForegroundRole(QPalette::WindowText);
    line->addWidget(text, 1);
    // The symbol and the text cover the button. Without this they would be the widgets under the
    // mouse, in place of the button that has the click handler.
    for (QWidget *part : {static_cast<QWidget *>(symbol), static_cast<QWidget *>(text)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height has to be given.
    row->setMinimumHeight(20);
    return row;
}

} // namespace

// The services and actions are moved into members first, because the build methods and their
// lambdas use them from there. The widgets must all exist before the refresh calls at the end,
// which fill them from what the model holds already. Loading is left to `showEvent`.
ObjectDetailView::ObjectDetailView(ObjectDetailViewModel &model, Services services, Actions actions,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("objectPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_phases = new QStackedWidget(this);
    m_skeleton = m_services.files.makePageSkeleton(ArtifactContentSkeleton {}, m_phases);
    m_failed = new TWErrorState(
        QStringLiteral("Couldn't load object"), QString(), QStringLiteral("Refresh"),
        [this] { QCoro::connect(m_model.load(), this, [] {}); }, m_phases);
    m_failed->setObjectName(QStringLiteral("objectPage.failed"));
    TWEmptyState::Options gone;
    gone.systemImage = QStringLiteral("folder.badge.questionmark");
    gone.title = notFoundTitle;
    gone.message = QStringLiteral("It may have been deleted, or you no longer have access to it.");
    m_notFound = new TWEmptyState(gone, m_phases);
    m_notFound->setObjectName(QStringLiteral("objectPage.notFound"));
    m_filePage = buildFilePage();
    m_notAFile = buildNoticePage();
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // order of the pages carries no meaning, since they are chosen by widget and not by index.
    for (QWidget *page :
         {m_skeleton, static_cast<QWidget *>(m_failed), static_cast<QWidget *>(m_notFound),
          static_cast<QWidget *>(m_notAFile), m_filePage})
        m_phases->addWidget(page);
    column->addWidget(m_phases);

    m_deleteRequest = new TWDialogRequester(m_services.dialogs, this);
    m_noticeRequest = new TWDialogRequester(m_services.dialogs, this);
    // A dismissed notice clears the model's error.
    connect(m_noticeRequest, &TWDialogRequester::specChanged, this, [this] {
        if (!m_noticeRequest->spec())
            m_model.setActionError(std::nullopt);
    });
    // The model's error is the one source of the notice: an error puts the notice up and a cleared
    // error takes it down. Together with the connection above, this keeps the two in step
    // whichever side changes first.
    connect(&m_model, &ObjectDetailViewModel::actionErrorChanged, this, [this] {
        const std::optional<QString> &error = m_model.actionError();
        m_noticeRequest->setSpec(error ? std::optional(failureNotice(*error)) : std::nullopt);
    });
    connect(&m_model, &ObjectDetailViewModel::phaseChanged, this, &ObjectDetailView::refreshPhase);
    connect(&m_model, &ObjectDetailViewModel::relationshipsChanged, this,
            &ObjectDetailView::refreshRelationships);
    // Both pages that show an object have their own button for the same menu, so both are
    // switched. An edit sheet exists only while it is open, hence the check.
    connect(&m_model, &ObjectDetailViewModel::isSavingChanged, this, [this] {
        m_actionsButton->setEnabled(!m_model.isSaving());
        m_noticeActionsButton->setEnabled(!m_model.isSaving());
        if (m_editSheet)
            m_editSheet->setSaving(m_model.isSaving());
    });
    connect(&m_model, &ObjectDetailViewModel::artifactPhaseChanged, this,
            [this] { m_fileView->setPhase(m_model.artifactPhase()); });
    // The tab list is stored and its control built before `refreshRelationships` runs. That call
    // then finds the same list and does not build the control a second time.
    m_tabs = tabsFor(m_model.connectedCount());
    refreshTabControl();
    refreshPhase();
    refreshRelationships();
    m_fileView->setPhase(m_model.artifactPhase());
    m_actionsButton->setEnabled(!m_model.isSaving());
    m_noticeActionsButton->setEnabled(!m_model.isSaving());
}

// C++ destroys this class's members before the QWidget base deletes child widgets. Deleting the
// sheets here means they go while those members still exist.
ObjectDetailView::~ObjectDetailView()
{
    // A sheet still open goes with its page (its running request does not).
    delete m_linkSheet;
    delete m_editSheet;
}

// A count of 0, or a negative one, gives two tabs, and 1 or more adds Context.
// `refreshRelationships` compares this list with the one on show to decide whether the tab control
// must be rebuilt.
QList<ObjectDetailView::Tab> ObjectDetailView::tabsFor(qint64 connectedCount)
{
    if (connectedCount <= 0)
        return {Tab::Overview, Tab::Discussion};
    return {Tab::Overview, Tab::Discussion, Tab::Context};
}

// Overview is labelled by the page it shows. Any other tab takes its raw value with the first
// letter in upper case, so a raw value of "context" reads "Context".
QString ObjectDetailView::tabLabel(Tab tab)
{
    if (tab == Tab::Overview)
        return QStringLiteral("File");
    const QString raw = ObjectArtifact::tabRawValue(tab);
    return raw.left(1).toUpper() + raw.mid(1);
}

TWDialogSpec ObjectDetailView::deleteConfirmation(std::function<void()> onDelete)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("deleteMemory");
    spec.symbol = QStringLiteral("trash");
    spec.scope = QStringLiteral("Memory");
    spec.title = QStringLiteral("Delete this memory?");
    spec.body = QStringLiteral("It leaves what the AI remembers. This can't be undone.");
    // The dialog's action is given a string, which a plain confirmation has no use for, so the
    // wrapper drops it.
    spec.primary = {QStringLiteral("Delete memory"),
                    [onDelete = std::move(onDelete)](const QString &) { onDelete(); }};
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

TWDialogSpec ObjectDetailView::failureNotice(const QString &text)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Notice;
    spec.key = QStringLiteral("objectSaveFailed");
    spec.symbol = QStringLiteral("exclamationmark.triangle");
    spec.scope = QStringLiteral("Memory");
    spec.title = QStringLiteral("Couldn't save");
    spec.body = text;
    // The button has no work of its own. The error is cleared by the constructor's `specChanged`
    // handler once the requester holds no spec.
    spec.primary = {QStringLiteral("Done"), [](const QString &) {}};
    return spec;
}

QWidget *ObjectDetailView::buildFilePage()
{
    auto *page = new QWidget(m_phases);
    page->setObjectName(QStringLiteral("objectPage.file"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar goes through the same centring as the tab columns and has the same 24 px side
    // margins, so the tab control starts where the page's content does.
    column->addWidget(centred(buildTopBar(), page));
    column->addWidget(new TWDivider(Qt::Horizontal, page));
    m_tabPages = new QStackedWidget(page);
    m_fileTab = pageColumn(buildFileTab(), m_tabPages);
    // Unlike the other two tabs, this one is a bare widget outside `pageColumn`, so the page puts
    // no scroll view or width limit around the conversation. It stays empty until
    // `showSelectedTab` places a discussion in it.
    m_discussionTab = new QWidget(m_tabPages);
    m_discussionTab->setObjectName(QStringLiteral("objectPage.discussionTab"));
    auto *discussionColumn = new QVBoxLayout(m_discussionTab);
    discussionColumn->setContentsMargins(0, 0, 0, 0);
    // Created without a parent, because `pageColumn` moves it into the scrolled frame on the next
    // line.
    m_context = new ObjectContextTab([this](const QString &id) { m_actions.onOpenRelated(id); },
                                     [this] { showLinkSheet(); }, nullptr);
    m_contextPage = pageColumn(m_context, m_tabPages);
    for (QWidget *tab : {m_fileTab, m_discussionTab, m_contextPage})
        m_tabPages->addWidget(tab);
    column->addWidget(m_tabPages, 1);
    return page;
}

QWidget *ObjectDetailView::buildTopBar()
{
    m_topBar = new QWidget(this);
    auto *row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    row->addStretch(); // the tab control goes before it
    row->addSpacing(12);
    // One menu serves the buttons on both the file page and the notice page, so it belongs to the
    // view and not to either page.
    m_actionsMenu = new QMenu(this);
    m_actionsMenu->setObjectName(QStringLiteral("objectPage.actionsMenu"));
    QAction *edit = m_actionsMenu->addAction(kitIcon(QStringLiteral("pencil"), 32, Tokens::ink),
                                             QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("objectPage.edit"));
    connect(edit, &QAction::triggered, this, &ObjectDetailView::showEditSheet);
    QAction *graph = m_actionsMenu->addAction(QStringLiteral("View graph"));
    graph->setObjectName(QStringLiteral("objectPage.viewGraph"));
    // The phase can change while the menu is open, so the object is looked up at the click and
    // nothing happens if there is none.
    connect(graph, &QAction::triggered, this, [this] {
        if (m_model.phase().object)
            m_actions.onViewGraph(m_model.phase().object->id);
    });
    m_actionsMenu->addSeparator();
    QAction *remove = m_actionsMenu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("objectPage.delete"));
    connect(remove, &QAction::triggered, this, [this] {
        QPointer<ObjectDetailViewModel> model(&m_model);
        // The deletion goes on in the model if the page goes first.
        m_deleteRequest->setSpec(deleteConfirmation([model] {
            if (model)
                model->deleteObject();
        }));
    });
    m_actionsButton = makeActionsButton(m_topBar);
    row->addWidget(m_actionsButton);
    return m_topBar;
}

QToolButton *ObjectDetailView::makeActionsButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("objectPage.actions"));
    button->setAccessibleName(QStringLiteral("Correct this memory"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(kitIcon(QStringLiteral("ellipsis.circle"), 36, Tokens::accent));
    button->setIconSize(QSize(18, 18));
    // Opened with popup(): a menu's own loop would hold up everything else.
    connect(button, &QToolButton::clicked, this, [this, button] {
        // The menu's top left corner goes to the button's bottom left corner, in global
        // coordinates.
        RowLifetime::popupMenu(m_actionsMenu, button->mapToGlobal(QPoint(0, button->height())),
                               button);
    });
    return button;
}

QWidget *ObjectDetailView::buildNoticePage()
{
    auto *page = new QWidget(m_phases);
    page->setObjectName(QStringLiteral("objectPage.notAFile"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The object's actions stay at hand where it does not open as a file.
    auto *bar = new QWidget(page);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 12);
    row->addStretch();
    m_noticeActionsButton = makeActionsButton(bar);
    row->addWidget(m_noticeActionsButton);
    column->addWidget(centred(bar, page));
    // Its title, where it lives, and its text.
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setSpacing(8);
    m_noticeTitle = new TWText(QString(), Tokens::typeTitle3, Tokens::ink, content);
    m_noticeTitle->setObjectName(QStringLiteral("objectPage.notAFile.title"));
    m_noticeTitle->setWordWrap(true);
    lines->addWidget(m_noticeTitle);
    m_notice = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, content);
    m_notice->setObjectName(QStringLiteral("objectPage.notAFile.lives"));
    m_notice->setWordWrap(true);
    lines->addWidget(m_notice);
    lines->addSpacing(8);
    m_noticeText = new SelectableTextView(content);
    m_noticeText->setObjectName(QStringLiteral("objectPage.notAFile.text"));
    // The text view is fixed at the full height it reports, so the column around it does the
    // scrolling. Rounding up keeps a fraction of a pixel from cutting the last line: 41.2 becomes
    // 42, unless the minimum is larger.
    connect(m_noticeText, &SelectableTextView::heightReported, this, [this](qreal height) {
        m_noticeText->setFixedHeight(
            int(std::ceil(std::max(height, SelectableTextView::minimumHeight))));
    });
    lines->addWidget(m_noticeText);
    lines->addStretch();
    column->addWidget(pageColumn(content, page), 1);
    return page;
}

QWidget *ObjectDetailView::buildFileTab()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(32);
    // The file view keeps the function that fetches the bytes and may call it late, so it gets a
    // guarded pointer and not a reference to the model.
    QPointer<ObjectDetailViewModel> model(&m_model);
    m_fileView
        = m_services.files.makeFileView(ArtifactFileInputs {[model] { return bytesOf(model); },
                                                            [this](const QString &excerpt) {
                                                                if (m_ref)
                                                                    discussExcerpt(excerpt, *m_ref);
                                                            }},
                                        content);
    column->addWidget(m_fileView);
    column->addWidget(buildProvenance(content));
    column->addStretch();
    return content;
}

QWidget *ObjectDetailView::buildProvenance(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("objectPage.provenance"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The trust rows have a widget of their own so that `refreshTrustRows` can hide them as one. A
    // hidden widget takes no room in the section's column, nor the 8 px spacing next to it.
    auto *trust = new QWidget(section);
    m_trustColumn = new QVBoxLayout(trust);
    m_trustColumn->setContentsMargins(0, 0, 0, 0);
    m_trustColumn->setSpacing(4);
    column->addWidget(trust);
    // A disclosure: the chevron turns down while the rows show.
    m_details = new QPushButton(section);
    m_details->setObjectName(QStringLiteral("objectPage.details"));
    m_details->setCheckable(true);
    m_details->setFlat(true);
    m_details->setCursor(Qt::PointingHandCursor);
    m_details->setAccessibleName(QStringLiteral("Details"));
    m_details->setAccessibleDescription(
        QStringLiteral("Shows the full provenance history: which tools and people contributed"));
    m_details->setStyleSheet(QStringLiteral("QPushButton { border: none; background: none; }"));
    auto *label = new QHBoxLayout(m_details);
    label->setContentsMargins(0, 2, 4, 2);
    label->setSpacing(4);
    auto *chevron = new TWSymbolView(QStringLiteral("chevron.right"), 10, m_details);
    chevron->setColor(Tokens::inkSecondary);
    label->addWidget(chevron);
    auto *text = new TWText(QStringLiteral("Details"), TypeToken {12, QFont::Medium},
                            Tokens::inkSecondary, m_details);
    text->setForegroundRole(QPalette::WindowText);
    label->addWidget(text);
    for (QWidget *part : {static_cast<QWidget *>(chevron), static_cast<QWidget *>(text)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button's own size hint knows nothing of the chevron and label inside it, so the size is
    // taken from their layout.
    m_details->setFixedSize(label->sizeHint());
    connect(m_details, &QPushButton::toggled, this, [this, chevron](bool open) {
        chevron->setSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
        refreshProvenanceRows();
    });
    column->addWidget(m_details, 0, Qt::AlignLeft);
    m_provenance = new QWidget(section);
    m_provenance->setObjectName(QStringLiteral("objectPage.provenanceRows"));
    auto *rows = new QVBoxLayout(m_provenance);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(8);
    // Starts hidden to match the unchecked button; from then on `refreshProvenanceRows` decides.
    m_provenance->hide();
    column->addWidget(m_provenance);
    return section;
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored, and does not count as a new display. The first load also starts here and not in the
// constructor.
void ObjectDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every display of the page loads the object again.
    if (!event->spontaneous())
        QCoro::connect(m_model.load(), this, [] {});
}

void ObjectDetailView::refreshPhase()
{
    const ObjectDetailViewModel::Phase &phase = m_model.phase();
    using Case = ObjectDetailViewModel::Phase::Case;
    // Cleared before the phase is looked at, so that only the file case below sets it again. In
    // the other phases `buildFileTab`'s excerpt handler finds it empty and does nothing.
    m_ref.reset();
    switch (phase.kind) {
    case Case::Loading:
        m_phases->setCurrentWidget(m_skeleton);
        break;
    case Case::Failed:
        m_failed->setMessage(phase.failure);
        m_phases->setCurrentWidget(m_failed);
        break;
    case Case::NotFound:
        m_phases->setCurrentWidget(m_notFound);
        break;
    case Case::Loaded: {
        // A Loaded phase must carry its object: it is read here without a check.
        const MemoryObjectDetailDTO &object = *phase.object;
        // No reference means that the object does not open as a file, and the notice page is
        // filled instead.
        m_ref = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
        if (!m_ref) {
            // Where it came from: the source it names, else the provenance's.
            std::optional<QString> source = stringMember(object.metadata, QStringLiteral("source"));
            if (!source)
                source = object.provenance.source;
            // Empty unless the object is a fact. It is used twice: its key stands in for the title
            // when the source is judged, and its value becomes the text on the page.
            const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofContent(
                object.type, object.content, object.id, object.updatedAt);
            // Who wrote it as the object lists say it: what the program keeps is the program's.
            if (ObjectNaming::isProgramsOwn(source, object.type, fact ? fact->key : object.title))
                source = ObjectNaming::programName;
            // A title of spaces only counts as missing, and the word for the object's kind takes
            // its place.
            m_noticeTitle->setText(object.title.trimmed().isEmpty()
                                       ? objectKindWord(object.type, object.kind)
                                       : ObjectNaming::title(object.type, object.title,
                                                             m_services.names.objectNames()));
            m_notice->setText(ObjectArtifact::livesInText(object.type, object.kind, source));
            // A fact shows its value as a person reads it; any other object its text.
            const QString body = fact ? FactReading::valueOf(*fact, m_services.names.objectNames())
                                      : editableBody(object);
            m_noticeText->setContent(SelectableTextView::Content::plain(body));
            // With no text to show, the view is hidden and the page ends after the line that says
            // where the object lives.
            m_noticeText->setVisible(!body.trimmed().isEmpty());
            m_phases->setCurrentWidget(m_notAFile);
            // Leaves the whole switch, not only this branch, so the file page below is skipped
            // while the provenance refresh after the switch still runs.
            break;
        }
        // The file view gets the object before its page is brought forward, so the page does not
        // come up with the previous file.
        m_fileView->setFile(object, *m_ref);
        m_phases->setCurrentWidget(m_filePage);
        break;
    }
    }
    // Runs for each phase, because the rows describe the loaded object: they are rebuilt for a new
    // one and cleared when there is none.
    refreshProvenanceRows();
}

// The context tab and the trust rows are brought up to date first, whatever happens to the tabs. A
// count going from 3 to 5 leaves the tab list equal and stops there, while 0 to 1 adds Context and
// 1 to 0 takes it away.
void ObjectDetailView::refreshRelationships()
{
    m_context->setContext(m_model.contextGroups(), m_model.connectedCount());
    refreshTrustRows();
    const QList<Tab> tabs = tabsFor(m_model.connectedCount());
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    // A tab the new list lacks gives way to File.
    if (!m_tabs.contains(m_selectedTab))
        selectTab(Tab::Overview);
    // Comes after the tab choice above, because the new control is created with `m_selectedTab` as
    // its selection and that tab must be in the list.
    refreshTabControl();
}

void ObjectDetailView::refreshTabControl()
{
    QList<TWSegmentedControl::Segment> segments;
    for (const Tab tab : std::as_const(m_tabs))
        segments.append({QVariant::fromValue(int(tab)), tabLabel(tab)});
    // The cast holds because `buildTopBar` gives the bar a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_topBar->layout());
    // Made again only when the list of tabs changes.
    auto *control = new TWSegmentedControl(segments, QVariant::fromValue(int(m_selectedTab)),
                                           QStringLiteral("Section"), m_topBar);
    control->setObjectName(QStringLiteral("objectPage.tabs"));
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Equal segments, each as wide as the widest label needs.
    int widest = 0;
    for (int i = 0; i < segments.size(); ++i)
        widest = std::max(widest, control->segmentButton(i)->sizeHint().width() + 24);
    // Each segment counts for the widest label plus 4 px, with 8 px added once for the whole
    // control. If the widest button asks for 70, `widest` is 94, so two tabs take 8 + 2 * 98 = 204
    // px and three take 302.
    control->setFixedWidth(8 + int(segments.size()) * (widest + 4));
    connect(control, &TWSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { selectTab(Tab(value.toInt())); });
    if (m_tabControl) {
        // The item the old control sat in comes back to us to free.
        delete row->replaceWidget(m_tabControl, control);
        delete m_tabControl;
    } else {
        // The first control goes in at index 0, ahead of the stretch, which pushes the actions
        // button to the right edge. Later ones take over that place through the branch above.
        row->insertWidget(0, control);
    }
    m_tabControl = control;
}

// Reached from a click on the tab control and from code, such as a lost Context tab or a quoted
// excerpt.
void ObjectDetailView::selectTab(Tab tab)
{
    const bool changed = tab != m_selectedTab;
    // Stored before the control is told, so that if the control reports the change back, the
    // nested call finds the tab already selected.
    m_selectedTab = tab;
    if (m_tabControl)
        m_tabControl->setSelection(QVariant::fromValue(int(tab)));
    // Choosing the tab that is already selected does nothing, except that Discussion is still
    // shown if its conversation has not been built.
    if (changed || (tab == Tab::Discussion && !m_discussion))
        showSelectedTab();
}

void ObjectDetailView::showSelectedTab()
{
    // The conversation is built anew each time its tab shows, and dropped when another does.
    if (m_selectedTab != Tab::Discussion)
        delete m_discussion;
    switch (m_selectedTab) {
    case Tab::Overview:
    // History has no page of its own and falls back to the file; `tabsFor` does not offer it.
    case Tab::History:
        m_tabPages->setCurrentWidget(m_fileTab);
        break;
    case Tab::Discussion:
        // A conversation that is already there is kept, so showing its tab again does not start it
        // over.
        if (!m_discussion) {
            m_discussion = m_services.makeDiscussion(
                m_model.workspaceId(), m_model.objectId(),
                [this](const QString &id) { m_actions.onOpenRelated(id); }, m_discussionTab);
            m_discussionTab->layout()->addWidget(m_discussion);
        }
        m_tabPages->setCurrentWidget(m_discussionTab);
        break;
    case Tab::Context:
        m_tabPages->setCurrentWidget(m_contextPage);
        break;
    }
}

void ObjectDetailView::refreshTrustRows()
{
    // Deleting a row also takes it out of the layout. The list is cleared right after, so it holds
    // no pointer to a deleted row.
    qDeleteAll(m_trustRows);
    m_trustRows.clear();
    for (const RelatedEdge &edge : m_model.trustEdges()) {
        QPushButton *row = trustRow(edge, m_trustColumn->parentWidget());
        connect(row, &QPushButton::clicked, this,
                [this, id = edge.objectId] { m_actions.onOpenRelated(id); });
        m_trustColumn->addWidget(row);
        m_trustRows.append(row);
    }
    // The parent here is the widget made for these rows in `buildProvenance`, so an object without
    // warnings leaves no gap above Details.
    m_trustColumn->parentWidget()->setVisible(!m_trustRows.isEmpty());
}

void ObjectDetailView::refreshProvenanceRows()
{
    // Both are needed: an opened disclosure has nothing to list until an object is loaded. The
    // button stays checked through a reload, so the rows come back with the object.
    const bool open = m_details->isChecked() && m_model.phase().object;
    m_provenance->setVisible(open);
    QLayout *rows = m_provenance->layout();
    // The old rows go before the check below, so a closed disclosure keeps none, and a repeated
    // refresh does not list entries twice.
    clearLayout(*rows, ClearedWidgets::DeleteNow);
    if (!open)
        return;
    // Worked out each time it opens, against the time now.
    for (const ProvenanceDetailRow &entry :
         m_model.phase().object->provenanceRows(m_services.clock.now())) {
        auto *row = new QWidget(m_provenance);
        row->setAccessibleName(entry.headline + QStringLiteral(", ") + entry.detail);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *symbol = new TWSymbolView(entry.systemImage, 11, row);
        symbol->setColor(Tokens::inkTertiary);
        symbol->setFixedWidth(16);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            new TWText(entry.headline, TypeToken {12, QFont::Medium}, Tokens::ink, row));
        auto *detail = new TWText(entry.detail, Tokens::typeCaption, Tokens::inkTertiary, row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        rows->addWidget(row);
    }
}

// `ref` refers to the view's own `m_ref`, which a phase change resets, so it is read for the quote
// before any tab or room is opened. If the related objects are a document, room A and room B in
// that order, room A gets the quote; with no room among them it stays with this object.
void ObjectDetailView::discussExcerpt(const QString &excerpt, const ArtifactRef &ref)
{
    // The first related room with a known naming takes the quote.
    QString target = m_model.objectId();
    for (const RelatedEdge &edge : m_model.relatedEdges()) {
        const std::optional<ObjectNamingStore::Naming> naming
            = m_services.names.objects.naming(edge.objectId);
        if (naming && naming->kind == QStringLiteral("Room")) {
            target = edge.objectId;
            break;
        }
    }
    // The draft is written before the tab or the room opens, so it is already in place when the
    // conversation is built.
    m_services.prefill.write(m_model.workspaceId(), target,
                             ArtifactQuote::compose(ref.filename, ref.objectId, excerpt));
    if (target == m_model.objectId())
        selectTab(Tab::Discussion);
    else
        m_actions.onOpenRoom(target);
}

// At most one link sheet exists. A second request raises the open one, and without a loaded object
// there is nothing to link from, so the request is dropped.
void ObjectDetailView::showLinkSheet()
{
    if (m_linkSheet || !m_model.phase().object) {
        if (m_linkSheet)
            m_linkSheet->raise();
        return;
    }
    const MemoryObjectDetailDTO &object = *m_model.phase().object;
    // The loaded detail is copied into a list record because the naming call below takes that
    // type. The values are matched by position, so their order must follow the record's fields.
    const MemoryObjectDTO asObject {
        object.id,       object.workspaceId, object.type,      object.title, object.content,
        object.metadata, object.createdAt,   object.updatedAt, object.kind,  std::nullopt};
    // Two guarded pointers, because the callbacks need different things: refreshing the
    // relationships needs only the model and still works when the page has gone, while closing the
    // sheet needs the page.
    QPointer<ObjectDetailViewModel> model(&m_model);
    QPointer<ObjectDetailView> self(this);
    m_linkSheet = new LinkObjectSheet(
        m_model.api(), m_model.workspaceId(), object.id,
        ObjectNaming::title(asObject, m_services.names.objectNames()), m_services.names,
        [model] {
            if (model)
                model->refreshRelationships();
        },
        [self] {
            if (self)
                self->closeLinkSheet();
        },
        this);
    m_linkSheet->open();
}

// Gives the string under "body" in the object's content. Missing content, a missing "body" or one
// with no string value all give an empty text, so callers need not tell them apart. The notice
// page and the edit sheet both read the text through here.
QString ObjectDetailView::editableBody(const MemoryObjectDetailDTO &object)
{
    const std::optional<JSONValue> body
        = object.content ? (*object.content)[QStringLiteral("body")] : std::nullopt;
    const std::optional<QString> text = body ? body->stringValue() : std::nullopt;
    return text.value_or(QString());
}

// Follows the same rule as the link sheet: one at a time, and only with an object loaded.
void ObjectDetailView::showEditSheet()
{
    if (m_editSheet || !m_model.phase().object) {
        if (m_editSheet)
            m_editSheet->raise();
        return;
    }
    // Each presentation seeds the texts from the object as it is now.
    const MemoryObjectDetailDTO &object = *m_model.phase().object;
    QPointer<ObjectDetailView> self(this);
    m_editSheet = new EditObjectSheet(
        object.title, editableBody(object),
        [self](const QString &title, const QString &body) {
            if (self)
                QCoro::connect(self->saveCorrection(title, body), self.data(), [] {});
        },
        [self] {
            if (self)
                self->closeEditSheet();
        },
        this);
    // The saving signal reaches only a sheet that exists when it fires, so a new sheet is told the
    // current state before it opens.
    m_editSheet->setSaving(m_model.isSaving());
    m_editSheet->open();
}

// The texts are taken by value because the coroutine outlives the call: references to the sheet's
// strings could dangle once it waits.
QCoro::Task<> ObjectDetailView::saveCorrection(QString title, QString body)
{
    // The page can be destroyed during the save, and `this` must not be used after that. The
    // guarded pointer lives in the coroutine's own frame and can still be checked when it resumes.
    QPointer<ObjectDetailView> self(this);
    QCoro::Task<bool> saving
        = m_model.save(std::move(title), std::move(body), m_services.clock.now());
    const bool saved = co_await std::move(saving);
    // A failed save leaves the sheet open with the texts; the notice tells why.
    if (self && saved)
        self->closeEditSheet();
}

// Called both after a successful save and from the sheet's own callback. In the second case the
// sheet's code is still running, so it is hidden at once but deleted only when control is back in
// the event loop.
void ObjectDetailView::closeEditSheet()
{
    if (!m_editSheet)
        return;
    m_editSheet->hide();
    m_editSheet->deleteLater();
    // Forgotten straight away, not when the deletion happens, so a new sheet can be opened in the
    // meantime.
    m_editSheet = nullptr;
}

LinkObjectSheet *ObjectDetailView::linkSheet() const
{
    return m_linkSheet;
}

// Does nothing when no sheet is open, so a repeated close is harmless. The delayed deletion has
// the same reason as for the edit sheet: the call can come from the sheet itself.
void ObjectDetailView::closeLinkSheet()
{
    if (!m_linkSheet)
        return;
    m_linkSheet->hide();
    m_linkSheet->deleteLater();
    m_linkSheet = nullptr;
}
