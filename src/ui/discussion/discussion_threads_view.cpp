/*
 * Builds the discussions panel: a side column listing the lobby and the discussions, and beside it
 * the conversation that is selected. State lives in the list controller. Clicks and dialog answers
 * call into it, and its changed signal leads to refresh(), which brings the banner, rows, dialogs,
 * new-discussion sheet and conversation inputs in line with it. A mode change instead replaces the
 * conversation widget. Dialogs and the sheet work both ways: controller state opens them, and
 * closing them must clear that state, or the next refresh would open them again.
 */
#include "discussion_threads_view.h"

#include "discussion/discussion_list_controller.h"
#include "discussion_view.h"
#include "models/discussion_screen_controller.h"
#include "teams/recipe_store.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const QString renameBodyText
    = QStringLiteral("Only the name changes; its messages and coordinator stay.");
const QString resetBodyText = QStringLiteral(
    "This permanently clears every discussion and direct-message message in this workspace, for "
    "all members. Memory, sources, tasks, and agents are kept. This can't be undone.");

// A plain button drawing one kit symbol centred in its box, dimmed while pressed.
class ListSymbolButton final : public QAbstractButton
{
public:
    ListSymbolButton(const QString &symbol, int side, QSize box, const DynamicColor &color,
                     const QString &tip, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_side(side)
        , m_color(color)
    {
        // The box is the click area and is larger than the symbol, so the small icon stays easy to
        // hit. The tip also serves as the accessible name because the button has no text.
        setFixedSize(box);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(tip);
        setAccessibleName(tip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A symbol button has no frame that could show the press, so the lower opacity is its
        // feedback.
        if (isDown())
            painter.setOpacity(0.6);
        // Centres the symbol: a 14 px side in a 22 px box starts at (22 - 14) / 2 = 4 from the
        // left and the top. Dividing by 2.0 keeps the half pixel when the difference is odd.
        const QRectF box(QPointF((width() - m_side) / 2.0, (height() - m_side) / 2.0),
                         QSizeF(m_side, m_side));
        paintKitIcon(painter, box, m_symbol, m_color.resolve(this));
    }

private:
    QString m_symbol;
    int m_side;
    DynamicColor m_color;
};

// A widget filled with one token colour.
class FilledBox final : public QWidget
{
public:
    FilledBox(const DynamicColor &fill, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The token is resolved at each paint against this widget, so no resolved colour is stored
        // that could go stale.
        QPainter(this).fillRect(rect(), m_fill.resolve(this));
    }

private:
    DynamicColor m_fill;
};

// The header's and the rows' "⋯" menu button.
QAbstractButton *ellipsisButton(const QString &tip, QWidget *parent)
{
    return new ListSymbolButton(QStringLiteral("ellipsis"), 14, {22, 22}, Tokens::inkTertiary, tip,
                                parent);
}

// Shows a menu with its top left corner at the anchor's bottom left. Callers build a new menu for
// each click, so it has to delete itself on closing; otherwise the used menus would pile up under
// their parent until that is destroyed.
void popUnder(QMenu *menu, QWidget *anchor)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RowLifetime::popupMenu(menu, anchor->mapToGlobal(QPoint(0, anchor->height())), anchor);
}

TWText *caption(const QString &text, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeCaption, color, parent);
    label->setWordWrap(true);
    return label;
}

// The picker's text for an agent, such as "Nova · online". Any status other than exactly "online"
// gives the bare name. The text is for display; the choice itself travels as the item's data, the
// agent id.
QString coordinatorEntry(const DiscussionAgent &agent)
{
    if (agent.effectiveStatus == QLatin1String("online"))
        return agent.displayName + QStringLiteral(" \u00B7 online");
    return agent.displayName;
}

} // namespace

// Row -----------------------------------------------------------------------------------------

DiscussionListRow::DiscussionListRow(const QString &title, bool withMenu, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(new TWText(title, Tokens::typeBody, Tokens::inkSecondary))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    auto *symbolBox = new QWidget(this);
    symbolBox->setFixedSize(22, 22);
    auto *symbolLayout = new QHBoxLayout(symbolBox);
    // Margins of 5 on both sides of the 22 px box leave 12 px, the size of the symbol. The box
    // matches the menu button's 22 px.
    symbolLayout->setContentsMargins(5, 5, 5, 5);
    auto *symbol = new TWSymbolView(QStringLiteral("number"), 12, symbolBox);
    symbol->setColor(Tokens::inkTertiary);
    symbolLayout->addWidget(symbol);
    row->addWidget(symbolBox);
    // The title is created without a parent in the initialiser list, so the row takes ownership
    // here.
    m_title->setParent(this);
    m_title->setElided(true);
    // Ignoring the label's own width lets a long name shrink and elide instead of widening the row
    // and pushing the menu button out of the side column.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    if (withMenu) {
        m_menuButton = ellipsisButton(QStringLiteral("Discussion actions"), this);
        m_menuButton->setObjectName(QStringLiteral("discussions.rowMenu"));
        // The row decides nothing itself: both entries go out as signals, and the panel looks up
        // the discussion they concern. The Lobby row is built without this menu, so m_menuButton
        // is not set there.
        connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
            auto *menu = new QMenu(this);
            menu->addAction(QStringLiteral("Rename"), this, &DiscussionListRow::renameRequested);
            menu->addAction(QStringLiteral("Delete"), this, &DiscussionListRow::deleteRequested);
            popUnder(menu, m_menuButton);
        });
        row->addWidget(m_menuButton);
    }
}

void DiscussionListRow::setTitle(const QString &title)
{
    // The panel sets the title of every row it shows on each refresh, so an unchanged name returns
    // before any layout or repaint work.
    if (m_title->text() == title)
        return;
    m_title->setText(title);
    setAccessibleName(title);
}

QString DiscussionListRow::title() const
{
    return m_title->text();
}

void DiscussionListRow::setSelected(bool selected)
{
    // Leaves the unchanged rows alone when a refresh passes over the whole list. For a changed
    // one, the title colour, the accessible description and the painted background move together.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_title->setColor(selected ? Tokens::ink : Tokens::inkSecondary);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void DiscussionListRow::paintEvent(QPaintEvent *)
{
    // An unselected row paints no background, so the side column's surface shows through. The
    // selected one takes the canvas colour, the same the panel paints behind the conversation.
    if (m_selected)
        QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
}

// Sheet ---------------------------------------------------------------------------------------

NewDiscussionSheet::NewDiscussionSheet(DiscussionListController &controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_name(new QLineEdit)
    , m_purpose(new QPlainTextEdit)
    , m_picker(new QComboBox)
    , m_pickerHint(caption(QStringLiteral("Orchestrates dispatch, follow-up, QC, and role "
                                          "assignment."),
                           Tokens::inkTertiary, nullptr))
    , m_noCandidates(new TWText(noCandidatesText, Tokens::typeCallout, Tokens::inkSecondary))
    , m_error(caption(QString(), Tokens::danger, nullptr))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_create(new QPushButton(QStringLiteral("Create")))
{
    setObjectName(QStringLiteral("discussions.newSheet"));
    setWindowTitle(QStringLiteral("New discussion"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The dialog follows its layout's size hint, so it grows and shrinks by itself when the error
    // line appears or the purpose field gets taller. It also means the user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // 380 wide; the height follows what shows.
    column->addItem(new QSpacerItem(380 - 32, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    column->addWidget(
        new TWText(QStringLiteral("New discussion"), Tokens::typeHeadline, Tokens::ink, this));

    // Adds a labelled group to the column and returns its inner layout, so the caller can place
    // the field and any hint right below the label at the tighter spacing of 4.
    const auto group = [this, column](const QString &label) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(caption(label, Tokens::inkTertiary, this));
        column->addLayout(box);
        return box;
    };
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setObjectName(QStringLiteral("discussions.newSheet.name"));
    group(QStringLiteral("Name"))->addWidget(m_name);

    m_purpose->setPlaceholderText(QStringLiteral("What is this discussion for?"));
    m_purpose->setObjectName(QStringLiteral("discussions.newSheet.purpose"));
    // Tab moves on to the coordinator picker instead of typing a tab character into the purpose.
    m_purpose->setTabChangesFocus(true);
    QVBoxLayout *purpose = group(QStringLiteral("Purpose / goal"));
    purpose->addWidget(m_purpose);
    purpose->addWidget(caption(QStringLiteral("Handed to the coordinator as context."),
                               Tokens::inkTertiary, this));

    QVBoxLayout *coordinator = group(QStringLiteral("Coordinator"));
    m_picker->setObjectName(QStringLiteral("discussions.newSheet.coordinator"));
    m_picker->setAccessibleName(QStringLiteral("Coordinator"));
    // The agent id is stored as item data because refresh() finds the drafted coordinator by it,
    // and display names need not be unique. The candidates are read when the sheet is built;
    // refresh() selects among these items and does not reload them.
    for (const DiscussionAgent &agent : m_controller.coordinatorCandidates())
        m_picker->addItem(coordinatorEntry(agent), agent.agentId);
    coordinator->addWidget(m_picker);
    m_pickerHint->setParent(this);
    coordinator->addWidget(m_pickerHint);
    m_noCandidates->setParent(this);
    m_noCandidates->setWordWrap(true);
    m_noCandidates->setObjectName(QStringLiteral("discussions.newSheet.noCandidates"));
    coordinator->addWidget(m_noCandidates);
    // Either the picker with its hint shows or the line saying there is no candidate, never both.
    const bool candidates = m_picker->count() > 0;
    m_picker->setVisible(candidates);
    m_pickerHint->setVisible(candidates);
    m_noCandidates->setVisible(!candidates);

    m_error->setParent(this);
    m_error->setObjectName(QStringLiteral("discussions.newSheet.error"));
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over the Enter
    // key. With that off, Create stays the default button.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_create->setDefault(true);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    // The signals are connected after the picker is filled. The first item added to an empty combo
    // box becomes the current one, and with the handler already in place that would write a
    // coordinator into the draft that the user did not choose.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filling)
            m_controller.draftName = text;
        updateCreate();
    });
    connect(m_purpose, &QPlainTextEdit::textChanged, this, [this] {
        // Each edit goes straight to the controller's draft, so the sheet holds no second copy to
        // submit. The height is fitted even while refresh() fills the field, since the new text
        // may have another number of lines.
        if (!m_filling)
            m_controller.draftPurpose = m_purpose->toPlainText();
        fitPurpose();
    });
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        // Index -1 means nothing is chosen and becomes an empty draft, not an empty agent id.
        m_controller.draftCoordinator
            = index < 0 ? std::nullopt : std::optional(m_picker->itemData(index).toString());
        updateCreate();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, [this] {
        // Asks the controller again at the click, since the button's enabled state dates from the
        // last updateCreate().
        if (m_controller.canCreate())
            m_controller.submitNewDiscussion();
    });
    refresh();
    // Needed for an empty draft: refresh() then sets no text, textChanged does not fire, and the
    // field would keep its default height.
    fitPurpose();
}

QLabel *NewDiscussionSheet::errorLine() const
{
    return m_error;
}

QLabel *NewDiscussionSheet::noCandidatesLine() const
{
    return m_noCandidates;
}

// Copies the controller's drafts into the fields. While m_filling is set, the field handlers don't
// write back, so filling one field can't alter the draft that is being read.
void NewDiscussionSheet::refresh()
{
    m_filling = true;
    // Replacing the text would move the cursor and drop the undo history. Since typing already
    // updates the draft, the two are normally equal here and the field being edited is left alone.
    if (m_name->text() != m_controller.draftName)
        m_name->setText(m_controller.draftName);
    if (m_purpose->toPlainText() != m_controller.draftPurpose)
        m_purpose->setPlainText(m_controller.draftPurpose);
    // With no drafted coordinator, or one that is not among the items, the index is -1 and the
    // picker shows no choice. The draft itself stays as it is, because the handler returns early
    // while filling.
    const int index
        = m_controller.draftCoordinator ? m_picker->findData(*m_controller.draftCoordinator) : -1;
    m_picker->setCurrentIndex(index);
    m_filling = false;
    const std::optional<QString> &error = m_controller.model().errorMessage();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The picker's handler skips this while m_filling is set, so the button is brought up to date
    // once all fields are in place.
    updateCreate();
}

void NewDiscussionSheet::updateCreate()
{
    m_create->setEnabled(m_controller.canCreate());
}

// At least two lines and at most five; beyond that it scrolls.
void NewDiscussionSheet::fitPurpose()
{
    // An empty purpose counts as one line and gets the height of two; nine lines get the height of
    // five.
    const int lines = qBound(2, m_purpose->document()->lineCount(), 5);
    // What surrounds the text vertically: the frame and the document margin, both at top and
    // bottom, and the widget's content margins. Without it the last line would be cut off.
    const int frame = m_purpose->frameWidth() * 2 + int(m_purpose->document()->documentMargin() * 2)
        + m_purpose->contentsMargins().top() + m_purpose->contentsMargins().bottom();
    m_purpose->setFixedHeight(lines * m_purpose->fontMetrics().lineSpacing() + frame);
}

// Panel ---------------------------------------------------------------------------------------

DiscussionThreadsView::DiscussionThreadsView(Services services,
                                             std::unique_ptr<DiscussionListController> controller,
                                             QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_controller(std::move(controller))
    , m_renameDialog(new TWDialogRequester(m_services.dialogs, this))
    , m_resetConfirm(new TWDialogRequester(m_services.dialogs, this))
    , m_resetResult(new TWDialogRequester(m_services.dialogs, this))
    , m_dmFailed(new TWDialogRequester(m_services.dialogs, this))
    , m_deleteFailed(new TWDialogRequester(m_services.dialogs, this))
{
    setObjectName(QStringLiteral("discussions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSideColumn());
    auto *divider = new FilledBox(Tokens::hairline, this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    m_conversationSlot = new QVBoxLayout;
    m_conversationSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_conversationSlot, 1);

    // A dialog closed by any of its buttons clears the state behind it.
    DiscussionListController *list = m_controller.get();
    // The target is checked because refreshDialogs() also clears the spec, when the controller has
    // already dropped the target. Then there is nothing left to close, and the controller isn't
    // called back for its own change. The handlers for the notices and errors below work the same
    // way.
    connect(m_renameDialog, &TWDialogRequester::specChanged, this, [this, list] {
        if (!m_renameDialog->spec() && list->renameTarget())
            list->closeRename();
    });
    // The wish to show this question is the panel's own flag, not controller state. Left set, it
    // would bring the question back at the next refresh.
    connect(m_resetConfirm, &TWDialogRequester::specChanged, this, [this] {
        if (!m_resetConfirm->spec())
            m_showResetConfirm = false;
    });
    connect(m_resetResult, &TWDialogRequester::specChanged, this, [this, list] {
        if (!m_resetResult->spec() && list->resetNotice())
            list->clearResetNotice();
    });
    connect(m_dmFailed, &TWDialogRequester::specChanged, this, [this, list] {
        if (!m_dmFailed->spec() && list->dmError())
            list->clearDmError();
    });
    connect(m_deleteFailed, &TWDialogRequester::specChanged, this, [this, list] {
        if (!m_deleteFailed->spec() && list->deleteError())
            list->clearDeleteError();
    });
    // These two signals divide the work: changed updates the widgets in place, while modeChanged
    // swaps the conversation for one built for the new mode.
    connect(list, &DiscussionListController::changed, this, &DiscussionThreadsView::refresh);
    connect(list, &DiscussionListController::modeChanged, this,
            &DiscussionThreadsView::rebuildConversation);
    // A mode the controller had before the connections above were made sends no signal here, so
    // the first conversation is built directly. It comes before refresh(), which passes the inputs
    // on to an existing conversation.
    rebuildConversation();
    refresh();
}

DiscussionThreadsView::~DiscussionThreadsView()
{
    // The conversation is told to leave while it and the services are still whole, before the
    // child widgets are destroyed.
    if (m_conversation)
        m_conversation->controller().leave();
    // The sheet's parent is the window, not this panel, so it would outlive the panel while
    // holding a reference to the controller owned here. Deleting it in the destructor body comes
    // before the members, and with them the controller, are destroyed.
    delete m_sheet;
}

QWidget *DiscussionThreadsView::makeSideColumn()
{
    auto *side = new FilledBox(Tokens::surface, this);
    side->setObjectName(QStringLiteral("discussions.side"));
    side->setFixedWidth(sideColumnWidth);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_banner = new QWidget(side);
    m_banner->setObjectName(QStringLiteral("discussions.teamBanner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(12, 8, 12, 0);
    banner->setSpacing(8);
    auto *bookmark = new TWSymbolView(QStringLiteral("bookmark.fill"), 10, m_banner);
    bookmark->setColor(Tokens::accent);
    banner->addWidget(bookmark);
    m_bannerName = new TWText(QString(), {14, QFont::DemiBold}, Tokens::ink, m_banner);
    m_bannerName->setElided(true);
    m_bannerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    banner->addWidget(m_bannerName, 1);
    column->addWidget(m_banner);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 0);
    header->setSpacing(8);
    header->addWidget(new TWText(QStringLiteral("Discussions"), {12, QFont::DemiBold},
                                 Tokens::inkTertiary, side));
    header->addStretch(1);
    m_optionsButton = ellipsisButton(QStringLiteral("Discussion options"), side);
    m_optionsButton->setObjectName(QStringLiteral("discussions.options"));
    connect(m_optionsButton, &QAbstractButton::clicked, this, [this] {
        auto *menu = new QMenu(this);
        QAction *reset = menu->addAction(kitIcon(QStringLiteral("trash"), 16, Tokens::danger),
                                         QStringLiteral("Reset all discussions…"));
        // This opens the confirmation; nothing is reset until the user accepts it there.
        connect(reset, &QAction::triggered, this, &DiscussionThreadsView::requestReset);
        popUnder(menu, m_optionsButton);
    });
    header->addWidget(m_optionsButton);
    m_newButton = new ListSymbolButton(QStringLiteral("plus"), 12, {22, 22}, Tokens::inkSecondary,
                                       QStringLiteral("New discussion"), side);
    m_newButton->setObjectName(QStringLiteral("discussions.new"));
    connect(m_newButton, &QAbstractButton::clicked, this,
            [this] { m_controller->beginNewDiscussion(); });
    header->addWidget(m_newButton);
    column->addLayout(header);

    // A failed load says so: the list would otherwise read as a workspace without discussions.
    m_loadFailure = new QWidget(side);
    m_loadFailure->setObjectName(QStringLiteral("discussions.loadFailure"));
    auto *failure = new QVBoxLayout(m_loadFailure);
    failure->setContentsMargins(12, 4, 12, 4);
    failure->setSpacing(4);
    m_loadFailureText = caption(QString(), Tokens::danger, m_loadFailure);
    failure->addWidget(m_loadFailureText);
    auto *reload = new QPushButton(QStringLiteral("Refresh"), m_loadFailure);
    reload->setObjectName(QStringLiteral("discussions.reload"));
    connect(reload, &QAbstractButton::clicked, this,
            [this] { m_controller->model().loadDiscussions(); });
    m_reload = reload;
    failure->addWidget(reload, 0, Qt::AlignLeft);
    m_loadFailure->setVisible(false);
    column->addWidget(m_loadFailure);

    // The list scrolls: discussions beyond the window's height stay reachable.
    m_listArea = new QScrollArea(side);
    m_listArea->setObjectName(QStringLiteral("discussions.list"));
    m_listArea->setFrameShape(QFrame::NoFrame);
    m_listArea->setWidgetResizable(true);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without its own background, the viewport lets the side column's surface show between and
    // behind the rows.
    m_listArea->viewport()->setAutoFillBackground(false);
    applyOverlayScrollers(m_listArea);
    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 4);
    m_rowsLayout->setSpacing(4);
    m_lobby = new DiscussionListRow(QStringLiteral("Lobby"), false, rows);
    m_lobby->setObjectName(QStringLiteral("discussions.lobby"));
    connect(m_lobby, &QAbstractButton::clicked, this,
            [this] { m_controller->select(std::nullopt); });
    m_rowsLayout->addWidget(m_lobby);
    // The stretch stays the last item and holds the rows at the top. The Lobby stays at index 0,
    // and refreshRows() inserts the discussions between the two.
    m_rowsLayout->addStretch(1);
    m_listArea->setWidget(rows);
    rows->setAutoFillBackground(false); // the scroll area turned it on
    // Near the end of the rows it holds, the list takes the next ones.
    connect(m_listArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Within one page of the end counts as near: with a maximum of 1000 and a page step of
        // 400, scrolling to 600 or beyond adds rows. Nothing happens once there are as many rows
        // as discussions.
        QScrollBar *bar = m_listArea->verticalScrollBar();
        if (value < bar->maximum() - bar->pageStep()
            || m_rows.size() >= m_controller->model().discussions().size())
            return;
        // Counts from the rows that exist, so each step adds to what is on screen. The limit is
        // raised here and not lowered, so a later refresh keeps the rows already reached.
        m_rowsShown = int(m_rows.size()) + rowsStep;
        refreshRows();
    });
    column->addWidget(m_listArea, 1);
    return side;
}

// Empty when no team is current, and also when the current id matches none of the deployed teams.
// The banner is hidden in both cases.
std::optional<QString> DiscussionThreadsView::currentTeamName() const
{
    const std::optional<QString> current = m_services.recipes.currentTeamId();
    if (!current)
        return std::nullopt;
    for (const DeployedTeam &team : m_services.recipes.deployedTeams()) {
        if (team.id == *current)
            return team.name;
    }
    return std::nullopt;
}

DiscussionView *DiscussionThreadsView::conversation() const
{
    return m_conversation.data();
}

DiscussionListRow *DiscussionThreadsView::row(const QString &discussionId) const
{
    // Null for an unknown id, and also for a discussion in the list whose row has not been built
    // yet because the reader hasn't scrolled that far.
    return m_rows.value(discussionId);
}

void DiscussionThreadsView::requestReset()
{
    // Sets the flag that refreshDialogs() turns into the question. Asking again while it is open
    // changes nothing, since an open dialog keeps its spec.
    m_showResetConfirm = true;
    refreshDialogs();
}

void DiscussionThreadsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They don't count as opening the panel, so they cause no reload. hideEvent()
    // applies the same test, which keeps appear() and disappear() paired.
    if (event->spontaneous())
        return;
    // The panel connects to no signal of the recipe store, so it reads the team again when shown
    // and at each refresh.
    refreshBanner();
    m_controller->appear();
    m_controller->model().loadDiscussions();
}

void DiscussionThreadsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_controller->disappear();
}

void DiscussionThreadsView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
}

// Brings everything in line with the controller's present state, whatever changed. It runs often,
// so each part below compares first and leaves alone what already matches.
void DiscussionThreadsView::refresh()
{
    refreshBanner();
    refreshRows();
    refreshDialogs();
    refreshSheet();
    // Title, coordinator and whether it is known follow the list without a rebuild.
    if (m_conversation)
        m_conversation->controller().setInputs(conversationInputs());
}

void DiscussionThreadsView::refreshBanner()
{
    const std::optional<QString> team = currentTeamName();
    m_bannerName->setText(team.value_or(QString()));
    m_banner->setVisible(team.has_value());
}

// Matches the row widgets to the list, in its order, reusing the row of each discussion that
// stays. For example, with rows A, B, C and a list now reading C, A: C goes to index 1, A to index
// 2, and B is left over and retired.
void DiscussionThreadsView::refreshRows()
{
    const std::optional<QString> &selected = m_controller->selectedId();
    m_lobby->setSelected(!selected);
    const std::optional<QString> &failed = m_controller->model().loadError();
    m_loadFailureText->setText(failed.value_or(QString()));
    m_loadFailure->setVisible(failed.has_value());
    QHash<QString, DiscussionListRow *> kept;
    // Index 0 belongs to the Lobby.
    int index = 1;
    for (const Discussion &discussion : m_controller->model().discussions()) {
        // The selected one keeps its row wherever it stands.
        if (kept.contains(discussion.id)
            || (kept.size() >= m_rowsShown && selected != discussion.id))
            continue;
        // Taking the row out of m_rows means that whatever remains there after the loop has no
        // place in the list any more.
        DiscussionListRow *row = m_rows.take(discussion.id);
        if (!row) {
            row = new DiscussionListRow(discussion.name, true);
            row->setObjectName(QStringLiteral("discussions.row.") + discussion.id);
            // The handlers outlive this loop, so they capture a copy of the id and not the loop's
            // reference. The discussion is looked up by it at the moment of the action, which
            // picks up a changed name and does nothing if it has gone.
            const QString id = discussion.id;
            // Acts on the discussion as the list holds it when chosen.
            const auto held = [this, id]() -> std::optional<Discussion> {
                for (const Discussion &d : m_controller->model().discussions()) {
                    if (d.id == id)
                        return d;
                }
                return std::nullopt;
            };
            connect(row, &QAbstractButton::clicked, this, [this, id] { m_controller->select(id); });
            connect(row, &DiscussionListRow::renameRequested, this, [this, held] {
                if (const std::optional<Discussion> discussion = held())
                    m_controller->beginRename(*discussion);
            });
            connect(row, &DiscussionListRow::deleteRequested, this, [this, held] {
                if (const std::optional<Discussion> discussion = held())
                    m_controller->deleteDiscussion(*discussion);
            });
        } else {
            // Taken out of the layout first, so that the insertion below places it at its new
            // index instead of listing it twice.
            m_rowsLayout->removeWidget(row);
        }
        row->setTitle(discussion.name);
        row->setSelected(selected == discussion.id);
        m_rowsLayout->insertWidget(index++, row);
        kept.insert(discussion.id, row);
    }
    // Goes through RowLifetime instead of a plain delete because a row's own menu or click can be
    // what led to this refresh.
    for (DiscussionListRow *gone : std::as_const(m_rows))
        RowLifetime::retire(gone);
    m_rows = kept;
}

void DiscussionThreadsView::refreshDialogs()
{
    DiscussionListController *list = m_controller.get();
    // Opens a dialog when its state is set and it isn't showing, and closes it when the state is
    // gone. In the other cases nothing happens, so an open dialog keeps the text it was made with
    // and whatever the user has typed. The spec is built only when needed, which lets the builders
    // below read their optionals without checking.
    const auto bind
        = [](TWDialogRequester *requester, bool wanted, const std::function<TWDialogSpec()> &make) {
              if (wanted && !requester->spec())
                  requester->setSpec(make());
              else if (!wanted && requester->spec())
                  requester->setSpec(std::nullopt);
          };
    bind(m_renameDialog, list->renameTarget().has_value(), [list] {
        // Copied, because the Rename action runs later, when the controller may already have
        // dropped its target.
        const Discussion target = *list->renameTarget();
        TWDialogSpec spec;
        spec.kind = TWDialogSpec::Kind::Entry;
        spec.key = QStringLiteral("renameDiscussion");
        spec.symbol = QStringLiteral("pencil.line");
        spec.scope = QStringLiteral("Discussions");
        spec.title = QStringLiteral("Rename discussion");
        spec.body = list->model().errorMessage().value_or(renameBodyText);
        // The spec is handed to the dialog requester and its action runs at a later time, so it
        // holds the controller weakly and does nothing once that has been destroyed.
        QPointer<DiscussionListController> owner(list);
        spec.primary = {QStringLiteral("Rename"), [owner, target](const QString &text) {
                            if (owner)
                                owner->submitRename(text, target);
                        }};
        spec.cancelTitle = QStringLiteral("Cancel");
        // The name goes to the server as typed.
        spec.entry = TWDialogSpec::Entry {list->draftName, QStringLiteral("Name"), false};
        return spec;
    });
    bind(m_resetConfirm, m_showResetConfirm, [list] {
        TWDialogSpec spec;
        spec.kind = TWDialogSpec::Kind::Destructive;
        spec.key = QStringLiteral("resetDiscussions");
        spec.symbol = QStringLiteral("arrow.counterclockwise.circle");
        spec.scope = QStringLiteral("Discussions");
        spec.title = QStringLiteral("Reset all discussions?");
        spec.body = resetBodyText;
        QPointer<DiscussionListController> owner(list);
        spec.primary = {QStringLiteral("Reset discussions"), [owner](const QString &) {
                            if (owner)
                                owner->confirmReset();
                        }};
        spec.cancelTitle = QStringLiteral("Cancel");
        return spec;
    });
    const QString warning = QStringLiteral("exclamationmark.triangle");
    const QString discussions = QStringLiteral("Discussions");
    // A failed reset says so under its own title and the warning symbol.
    bind(m_resetResult, list->resetNotice().has_value(), [list, warning, discussions] {
        const DiscussionListController::ResetNotice notice = *list->resetNotice();
        return TWDialogSpec::doneNotice(QStringLiteral("resetDiscussionsResult"),
                                        notice.failed ? warning
                                                      : QStringLiteral("checkmark.circle"),
                                        discussions, notice.title(), notice.text);
    });
    bind(m_dmFailed, list->dmError().has_value(), [list, warning] {
        return TWDialogSpec::doneNotice(
            QStringLiteral("dmFailed"), warning, QStringLiteral("Direct messages"),
            QStringLiteral("Couldn't start direct message"), *list->dmError());
    });
    // A refused or failed delete keeps its row and says why.
    bind(m_deleteFailed, list->deleteError().has_value(), [list, warning, discussions] {
        return TWDialogSpec::doneNotice(QStringLiteral("deleteDiscussionFailed"), warning,
                                        discussions, QStringLiteral("Couldn't delete discussion"),
                                        *list->deleteError());
    });
}

void DiscussionThreadsView::refreshSheet()
{
    if (!m_controller->creating()) {
        if (NewDiscussionSheet *sheet = m_sheet.data()) {
            // The order matters. The sheet is forgotten and disconnected first, so closing it here
            // can't come back as cancelNewDiscussion(). Deletion is deferred because this may run
            // inside the sheet's own signal, such as the click on Create.
            m_sheet.clear();
            sheet->disconnect(this);
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    // One sheet serves the whole creation. While it is open, a refresh updates its fields and
    // error line, so a failed submission shows its message with the input still in place.
    if (m_sheet) {
        m_sheet->refresh();
        return;
    }
    // Parented to the window, so the window-modal sheet blocks the whole window and not just this
    // panel.
    m_sheet = new NewDiscussionSheet(*m_controller, window());
    // Closed by Cancel, Escape or the window manager: nothing is sent.
    connect(m_sheet, &QDialog::rejected, this, [this] { m_controller->cancelNewDiscussion(); });
    // Returns at once, unlike exec(). The result arrives through the signals, and no nested event
    // loop runs inside a refresh.
    m_sheet->open();
}

// Used both to build a conversation and to update it, so the two paths hand over the same set of
// values.
DiscussionScreenInputs DiscussionThreadsView::conversationInputs() const
{
    DiscussionScreenInputs inputs;
    inputs.mode = m_controller->mode();
    inputs.discussionName = m_controller->selectedTitle();
    inputs.coordinatorAgentId = m_controller->selectedCoordinatorId();
    inputs.coordinatorResolved = m_controller->coordinatorResolved();
    return inputs;
}

void DiscussionThreadsView::rebuildConversation()
{
    if (DiscussionView *old = m_conversation.data()) {
        // The old conversation leaves before its successor is built, so the two are not active
        // together. It is hidden at once because deleteLater() waits for the event loop, and until
        // then it would still be visible in the panel.
        old->controller().leave();
        m_conversationSlot->removeWidget(old);
        old->hide();
        old->deleteLater();
        m_conversation.clear();
    }
    m_conversation = m_services.conversation(conversationInputs(), this);
    // The factory may return null. The slot then stays empty, and the other users of
    // m_conversation check for that.
    if (m_conversation)
        m_conversationSlot->addWidget(m_conversation);
}
