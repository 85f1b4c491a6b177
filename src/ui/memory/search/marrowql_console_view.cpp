/*
 * Lays out a two-pane query console: editor, commands, examples and history on the left, and one
 * of an error, a result or a placeholder on the right. Clicks and keys only call the model, and
 * its signals come back through renderState and renderHistory, which bring the widgets in line
 * with it. The model owns the query text, while the editor mirrors it in both directions. Showing
 * the view hands the model its workspace a turn of the event loop later. The destination widget at
 * the end owns the history store and the model, and has to outlast neither before its console is
 * gone.
 */
#include "marrowql_console_view.h"

#include "marrowql_results_view.h"
#include "memory/search/marrowql_console.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/memory/disclosure_toggle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Error leaves the switch by break and shares the final return, so a value outside the enumerators
// also reads as an error. With no default case, compilers that check switches can point out a
// newly added tone.
TWStatus statusOf(MarrowQLError::Tone tone)
{
    switch (tone) {
    case MarrowQLError::Tone::Info:
        return TWStatus::Info;
    case MarrowQLError::Tone::Warning:
        return TWStatus::Warning;
    case MarrowQLError::Tone::Error:
        break;
    }
    return TWStatus::Error;
}

QPushButton *commandButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setIcon(kitIcon(symbol, 14, Tokens::ink));
    return button;
}

} // namespace

// Keeps a reference to the model, which must outlive this view. The workspace id is only stored
// here; showEvent passes it on. The signals are connected after both panes are built, because the
// render methods use their widgets unchecked, and the two calls at the end draw the state the
// model already has.
MarrowQLConsoleView::MarrowQLConsoleView(MarrowQLConsoleModel &model, QString workspaceId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_workspaceId(std::move(workspaceId))
{
    setObjectName(QStringLiteral("marrowql.console"));
    setWindowTitle(QStringLiteral("MarrowQL"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle cannot fold a pane away, so the minimum widths of 420 and 360 hold and
    // the splitter needs at least 780 pixels plus its handle.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);
    m_splitter->addWidget(buildLeft());

    // Must exist before buildErrorPanel, which uses it as parent. A stacked widget shows the first
    // page added, here the error panel, until renderState picks the right one.
    m_right = new QStackedWidget(m_splitter);
    m_right->setMinimumWidth(360);
    m_errorPanel = buildErrorPanel();
    m_right->addWidget(m_errorPanel);
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("apple.terminal");
    empty.title = QStringLiteral("No results yet");
    empty.message = QStringLiteral("Write a MarrowQL query and press Execute (Ctrl+\u21B5). "
                                   "Examples are on the left.");
    m_empty = new TWEmptyState(empty, m_right);
    m_empty->setObjectName(QStringLiteral("marrowql.empty"));
    m_right->addWidget(m_empty);
    m_splitter->addWidget(m_right);
    // Extra width goes to the right pane: index 1 gets stretch 1 while the left pane keeps the
    // default 0.
    m_splitter->setStretchFactor(1, 1);

    connect(&m_model, &MarrowQLConsoleModel::stateChanged, this, &MarrowQLConsoleView::renderState);
    // Setting the text again on every keystroke would move the cursor to the start and drop the
    // undo history, hence the comparison. When a clicked row does replace the text, the editor's
    // textChanged writes the same text back and the comparison then stops the round trip.
    // renderState follows so that the buttons are checked against canRun() after each change.
    connect(&m_model, &MarrowQLConsoleModel::queryTextChanged, this, [this] {
        // Typing writes through; only a text from outside replaces the editor's.
        if (m_editor->toPlainText() != m_model.queryText())
            m_editor->setPlainText(m_model.queryText());
        renderState();
    });
    connect(&m_model.history(), &MarrowQLHistoryStore::entriesChanged, this,
            &MarrowQLConsoleView::renderHistory);
    renderHistory();
    renderState();
}

// Creates the widgets that renderState and renderHistory later update, so it has to run before
// either. It fills the example rows once, while the history rows are left to renderHistory.
QWidget *MarrowQLConsoleView::buildLeft()
{
    auto *pane = new QWidget(m_splitter);
    pane->setMinimumWidth(420);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new TWText(QStringLiteral("MarrowQL Console"), Tokens::typeTitle3, Tokens::ink, pane));
    titleRow->addWidget(new TWStatusPill(QStringLiteral("Read-only"), TWStatus::Neutral, pane));
    titleRow->addWidget(new TWStatusPill(QStringLiteral("Advanced"), TWStatus::Info, pane));
    titleRow->addStretch();
    column->addLayout(titleRow);
    auto *lede = new TWText(QStringLiteral("Deterministic retrieval over workspace memory. MATCH, "
                                           "TRACE, CONTEXT FOR \u2014 no mutations."),
                            Tokens::typeCallout, Tokens::inkSecondary, pane);
    lede->setWordWrap(true);
    column->addWidget(lede);

    m_editor = new QPlainTextEdit(pane);
    m_editor->setObjectName(QStringLiteral("marrowql.editor"));
    m_editor->setAccessibleName(QStringLiteral("MarrowQL query"));
    m_editor->setMinimumHeight(180);
    m_editor->setFont(kitFont(Tokens::typeMono));
    // Tab leaves the editor as it leaves every field: a query reads the same without tabs.
    m_editor->setTabChangesFocus(true);
    // Filled before textChanged is connected, so the starting text is not written back to the
    // model it came from.
    m_editor->setPlainText(m_model.queryText());
    // Lets eventFilter see key presses before the editor handles them; otherwise Ctrl+Return would
    // be left to the editor's own key handling.
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_model.setQueryText(m_editor->toPlainText()); });
    column->addWidget(m_editor);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_execute = commandButton(QStringLiteral("Execute"), QStringLiteral("play.fill"), pane);
    m_execute->setObjectName(QStringLiteral("marrowql.execute"));
    m_execute->setToolTip(QStringLiteral("Execute (Ctrl+Return)"));
    connect(m_execute, &QPushButton::clicked, this, [this] { m_model.run(); });
    buttons->addWidget(m_execute);
    m_cancel = commandButton(QStringLiteral("Cancel"), QStringLiteral("stop.fill"), pane);
    m_cancel->setObjectName(QStringLiteral("marrowql.cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel (Ctrl+.)"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    buttons->addWidget(m_cancel);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, pane);
    buttons->addWidget(m_loader);
    m_focus = commandButton(QStringLiteral("Focus editor"), QStringLiteral("cursorarrow"), pane);
    m_focus->setObjectName(QStringLiteral("marrowql.focusEditor"));
    m_focus->setToolTip(QStringLiteral("Focus editor (Ctrl+L)"));
    connect(m_focus, &QPushButton::clicked, this,
            [this] { m_editor->setFocus(Qt::ShortcutFocusReason); });
    buttons->addWidget(m_focus);
    buttons->addStretch();
    column->addLayout(buttons);
    // The window's shortcuts while the console is shown; Ctrl+Return in the editor is its own.
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *made = new QShortcut(keys, this, action);
        // The shortcuts work only while the focus is in this view or one of its children, so they
        // do not take the same keys from other parts of the window.
        made->setContext(Qt::WidgetWithChildrenShortcut);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] {
        // A shortcut does not go through the button, so the button's enabled state has to be asked
        // for. Here Ctrl+Return does nothing during a run, unlike the same keys handled in
        // eventFilter.
        if (m_execute->isEnabled())
            m_model.run();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), [this] {
        if (m_model.isRunning())
            m_model.cancel();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L),
             [this] { m_editor->setFocus(Qt::ShortcutFocusReason); });

    auto *scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *lists = new QWidget(scroll);
    auto *listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    listsLayout->setSpacing(24);
    auto *examples = new QVBoxLayout;
    examples->setSpacing(8);
    examples->addWidget(new TWSectionLabel(QStringLiteral("Examples"), lists));
    for (const MarrowQLExample &example : MarrowQLExample::all()) {
        QPushButton *row = loadRow(example.title, example.summary, false, example.query, lists);
        examples->addWidget(row);
        m_exampleRows.append(row);
    }
    listsLayout->addLayout(examples);
    auto *historyHeader = new QHBoxLayout;
    historyHeader->addWidget(new TWSectionLabel(QStringLiteral("History"), lists));
    historyHeader->addStretch();
    m_clearHistory = new QPushButton(QStringLiteral("Clear"), lists);
    m_clearHistory->setObjectName(QStringLiteral("marrowql.clearHistory"));
    m_clearHistory->setFlat(true);
    m_clearHistory->setFont(kitFont(Tokens::typeCaption));
    // The rows are not touched here: renderHistory rebuilds them when the store emits
    // entriesChanged.
    connect(m_clearHistory, &QPushButton::clicked, this, [this] { m_model.history().clear(); });
    historyHeader->addWidget(m_clearHistory);
    listsLayout->addLayout(historyHeader);
    m_emptyHistory = new TWText(QStringLiteral("Queries you run are saved here on this computer. "
                                               "No credentials are stored."),
                                Tokens::typeCaption, Tokens::inkTertiary, lists);
    m_emptyHistory->setWordWrap(true);
    listsLayout->addWidget(m_emptyHistory);
    m_history = new QWidget(lists);
    m_historyLayout = new QVBoxLayout(m_history);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(8);
    listsLayout->addWidget(m_history);
    listsLayout->addStretch();
    scroll->setWidget(lists);
    // The stretch of 1 gives spare height to the scrolling lists rather than to the editor above
    // them.
    column->addWidget(scroll, 1);
    return pane;
}

// Builds a flat button whose labels sit in a layout of its own, for both examples and history. The
// text to load is separate from the text shown, since a history row may show a shortened query. An
// empty second line gets no label.
QPushButton *MarrowQLConsoleView::loadRow(const QString &first, const QString &second,
                                          bool monospaced, const QString &text, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setToolTip(QStringLiteral("Load into the editor (does not run)"));
    // The button has no text of its own, only child labels, so assistive tools need the name set
    // explicitly.
    row->setAccessibleName(first);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(2);
    auto *title = new TWText(first, monospaced ? Tokens::typeMono : Tokens::typeBody,
                             monospaced ? Tokens::inkSecondary : Tokens::ink, row);
    title->setElided(true);
    lines->addWidget(title);
    QList<QWidget *> parts {title};
    if (!second.isEmpty()) {
        auto *summary = new TWText(second, Tokens::typeCaption, Tokens::inkSecondary, row);
        summary->setWordWrap(true);
        lines->addWidget(summary);
        parts << summary;
    }
    for (QWidget *part : parts) {
        // Inside a button a label would take the button's text colour.
        part->setForegroundRole(QPalette::WindowText);
        // Clicks on the labels fall through to the button, which would otherwise not receive them.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A push button takes its size hint from its own text and icon and ignores a layout inside it.
    // Without this minimum the row would be as low as an empty button and cut off its labels.
    row->setMinimumHeight(lines->sizeHint().height());
    // The text is captured by value, so the row still loads its full query after the example or
    // history entry it was built from is gone.
    connect(row, &QPushButton::clicked, this, [this, text] { m_model.setQueryText(text); });
    return row;
}

// Builds the panel once with blank labels; renderState fills them for each error. Refresh runs the
// model's current query, which may have been edited since the failure.
QWidget *MarrowQLConsoleView::buildErrorPanel()
{
    auto *scroll = new QScrollArea(m_right);
    scroll->setObjectName(QStringLiteral("marrowql.error"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *panel = new QWidget(scroll);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    m_errorPill = new TWStatusPill({}, TWStatus::Info, panel);
    column->addWidget(m_errorPill, 0, Qt::AlignLeft);
    m_errorTitle = new TWText({}, Tokens::typeHeadline, Tokens::ink, panel);
    column->addWidget(m_errorTitle);
    m_errorMessage = new TWText({}, Tokens::typeBody, Tokens::inkSecondary, panel);
    m_errorMessage->setWordWrap(true);
    column->addWidget(m_errorMessage);
    m_errorHint = new TWText({}, Tokens::typeCallout, Tokens::inkTertiary, panel);
    m_errorHint->setWordWrap(true);
    column->addWidget(m_errorHint);
    m_rawErrorToggle
        = disclosureToggle(QStringLiteral("Raw error detail"), Tokens::typeCallout, panel);
    m_rawErrorToggle->setObjectName(QStringLiteral("marrowql.rawErrorToggle"));
    column->addWidget(m_rawErrorToggle, 0, Qt::AlignLeft);
    m_rawError = new SelectableTextView(panel);
    m_rawError->setObjectName(QStringLiteral("marrowql.rawError"));
    m_rawError->setFont(kitFont(Tokens::typeMono));
    // Matches the unchecked toggle. toggled fires only on a change, so the starting visibility has
    // to be set by hand.
    m_rawError->hide();
    column->addWidget(m_rawError);
    connect(m_rawErrorToggle, &QToolButton::toggled, this,
            [this](bool open) { m_rawError->setVisible(open); });
    m_refresh = commandButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), panel);
    m_refresh->setObjectName(QStringLiteral("marrowql.refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model.run(); });
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    column->addStretch();
    scroll->setWidget(panel);
    return scroll;
}

// Safe to call repeatedly, as it is on each state or text change. An error wins over a result, and
// a result over the placeholder, so an older result stays hidden while an error is set.
void MarrowQLConsoleView::renderState()
{
    const bool enabled = m_model.canRun() && !m_model.isRunning();
    m_execute->setEnabled(enabled);
    m_refresh->setEnabled(enabled);
    m_cancel->setVisible(m_model.isRunning());
    m_loader->setVisible(m_model.isRunning());
    // A run in flight leaves the right pane as it was.
    if (const std::optional<MarrowQLError> &error = m_model.error()) {
        const MarrowQLError::Presentation &shown
            = MarrowQLError::presentation(error->classification);
        // A second error arriving while the panel is already up leaves the detail open if the user
        // opened it.
        if (m_right->currentWidget() != m_errorPanel) {
            // The raw detail starts closed each time the panel comes up.
            m_rawErrorToggle->setChecked(false);
        }
        m_errorPill->setStatus(shown.pillLabel, statusOf(shown.tone));
        m_errorTitle->setText(shown.title);
        m_errorMessage->setText(error->message);
        m_errorHint->setText(shown.hint);
        m_rawError->setContent(SelectableTextView::Content::plain(error->raw));
        m_right->setCurrentWidget(m_errorPanel);
        return;
    }
    if (const std::optional<MarrowQueryResult> &result = m_model.result()) {
        // Each answer gets a view of its own; the same answer keeps its disclosure.
        if (!m_results || m_shownRevision != m_model.resultRevision()) {
            if (m_results) {
                m_right->removeWidget(m_results);
                m_results->deleteLater();
            }
            m_results = new MarrowQLResultsView(*result, m_model.lastRunDuration(), m_right);
            m_right->addWidget(m_results);
            m_shownRevision = m_model.resultRevision();
        }
        m_right->setCurrentWidget(m_results);
        return;
    }
    m_right->setCurrentWidget(m_empty);
}

// Rebuilds all rows from the store. The pointer list is emptied first so that it keeps no row
// about to be deleted.
void MarrowQLConsoleView::renderHistory()
{
    m_historyRows.clear();
    clearLayout(*m_historyLayout, ClearedWidgets::DeleteLater);
    for (const MarrowQLHistoryEntry &entry : m_model.history().entries()) {
        QString shown = entry.query;
        const QStringList lines = shown.split(QLatin1Char('\n'));
        // A query of three lines "a", "b", "c" shows as "a", "b…", while one of two lines shows
        // whole. The click still loads entry.query in full.
        if (lines.size() > 2)
            shown = lines.mid(0, 2).join(QLatin1Char('\n')) + QStringLiteral("\u2026");
        QPushButton *row = loadRow(shown, {}, true, entry.query, m_history);
        m_historyLayout->addWidget(row);
        m_historyRows.append(row);
    }
    const bool none = m_model.history().entries().isEmpty();
    m_emptyHistory->setVisible(none);
    m_clearHistory->setVisible(!none);
}

// Returns whichever page is up, including the error panel or the placeholder. A results view is
// deleted when a newer answer is shown, so the pointer should not be kept across runs.
QWidget *MarrowQLConsoleView::currentResultView() const
{
    return m_right->currentWidget();
}

bool MarrowQLConsoleView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ControlModifier)) {
            // Runs even while Execute is disabled, replacing a run in flight.
            m_model.run();
            // Consumes the key press so that the editor does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on every show, so the workspace is handed over again each time the view reappears. The zero
// timer lets the show event finish first, and the call is dropped if the view is destroyed in
// between.
void MarrowQLConsoleView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<MarrowQLConsoleView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_model.setWorkspace(self->m_workspaceId);
    });
}

// The model is built on *m_history, and members are initialised in the order the class declares
// them, so m_history has to stay declared ahead of m_model.
MarrowQLDestination::MarrowQLDestination(APIClient &api, UserDefaults &defaults,
                                         TallowinKit::Clock &clock, QString workspaceId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_history(std::make_unique<MarrowQLHistoryStore>(defaults, clock))
    , m_model(std::make_unique<MarrowQLConsoleModel>(api, *m_history, clock,
                                                     MarrowQLExample::defaultQuery()))
{
    setObjectName(QStringLiteral("destination.marrowql"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_console = new MarrowQLConsoleView(*m_model, std::move(workspaceId), this);
    layout->addWidget(m_console);
}

// The console reads the model: it goes first.
MarrowQLDestination::~MarrowQLDestination()
{
    // Left to Qt, the child would be deleted in the QWidget base destructor, after the members
    // holding the model and history are already freed. Deleting it here also removes it from the
    // parent's children, so it is not deleted twice.
    delete m_console;
}
