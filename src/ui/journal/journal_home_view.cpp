/*
 * Draws the journal page from a view model and a set of live services. The constructor builds
 * every part once, wires the change signals and calls refresh(), which reads the model's state,
 * picks the empty page or the scrolling one, and on the latter picks skeleton, failure or filled
 * content. With a summary at hand, refresh() goes on to refreshFilled(), which hands it to the
 * stats, needs-you, quality and side parts and then runs refreshDigest() and refreshSide();
 * signals also call those two directly, so both check for a summary themselves. Loading starts
 * when the widget is shown, or from the retry button, and its results come back through the
 * model's signals. One header widget serves both pages and moves between them.
 */
#include "ui/journal/journal_home_view.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_working_registry.h"
#include "discussion/object_naming_store.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/journal/journal_home_view_model.h"
#include "rooms/journal/journal_phrases.h"
#include "rooms/journal/journal_right_now.h"
#include "teams/recipe_store.h"
#include "ui/journal/journal_digest_view.h"
#include "ui/journal/journal_needs_you_bar.h"
#include "ui/journal/journal_parts.h"
#include "ui/journal/journal_side_column.h"
#include "ui/journal/journal_stats_row.h"
#include "ui/journal/ports/first_run_overlay_state.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int pageMaximumWidth = 1440;

// A column framed to at most the page's width at the leading side.
QWidget *framedPage(QWidget *content, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    content->setParent(frame);
    content->setMaximumWidth(pageMaximumWidth);
    row->addWidget(content, 1);
    // The content has the stretch factor and takes all the width up to its maximum; this spacer
    // gets only what is left over. In a frame 1600 wide the content gets 1440 and the other 160
    // stay empty on the trailing side.
    row->addStretch(0);
    return frame;
}

} // namespace

JournalHomeView::JournalHomeView(JournalHomeViewModel &model, JournalHomeServices services,
                                 JournalHomeActions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("journal.home"));
    m_layouts = new QStackedLayout(this);

    // The empty layout does not scroll.
    auto *emptyContent = new QWidget;
    m_emptyColumn = new QVBoxLayout(emptyContent);
    m_emptyColumn->setContentsMargins(24, 24, 24, 32);
    m_emptyColumn->setSpacing(24);
    m_emptyPage = framedPage(emptyContent, this);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("journal.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always on, the viewport's width does not depend on how tall the content is, so
    // switching between one and two columns cannot bring the bar in or out and thereby change the
    // width that arrangeColumns() measures.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(24, 0, 24, 32);
    row->setSpacing(24);
    m_pageRow = row;
    auto *main = new QWidget(page);
    m_mainPart = main;
    m_mainColumn = new QVBoxLayout(main);
    m_mainColumn->setContentsMargins(0, 0, 0, 0);
    m_mainColumn->setSpacing(16);
    row->addWidget(main, 1, Qt::AlignTop);
    m_side = new JournalSideColumn(56, 4, &m_services.recipes, page);
    auto *sideBox = new QVBoxLayout;
    // The page row has no top margin: this 24 equals the top margin of the header, so the two
    // columns start level.
    sideBox->setContentsMargins(0, 24, 0, 0);
    sideBox->addWidget(m_side);
    row->addLayout(sideBox);
    m_scroll->setWidget(framedPage(page, m_scroll));
    // QScrollArea::setWidget() turns on background filling for its widget, so these two calls have
    // to follow it. With both fills off, the colour from paintEvent() shows behind the page.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    // Installed once m_pageRow and m_mainPart are set, because the filter leads to
    // arrangeColumns(), which reads both.
    m_scroll->viewport()->installEventFilter(this);

    m_header = buildHeader();
    auto *states = new QWidget(main);
    m_states = new QStackedLayout(states);
    m_skeleton = buildSkeleton();
    m_failure = buildFailure();
    m_filled = buildFilled();
    m_states->addWidget(m_skeleton);
    m_states->addWidget(m_failure);
    m_states->addWidget(m_filled);
    m_mainColumn->addWidget(m_header);
    m_mainColumn->addWidget(states);
    m_mainColumn->addStretch(1);

    m_layouts->addWidget(m_scroll);
    m_layouts->addWidget(m_emptyPage);

    connect(&m_model, &JournalHomeViewModel::stateChanged, this, &JournalHomeView::refresh);
    connect(&m_model, &JournalHomeViewModel::summaryChanged, this, &JournalHomeView::refresh);
    // New boards touch only the digest, so the rest of the page is left alone.
    connect(&m_model, &JournalHomeViewModel::boardsChanged, this, &JournalHomeView::refreshDigest);
    // Keeps the picker on the model's window whatever caused the change, not just after a click on
    // the picker itself.
    connect(&m_model, &JournalHomeViewModel::windowChanged, this,
            [this] { m_windowPicker->setSelection(journalWindowRawValue(m_model.window())); });
    // The side column follows who works, their notes, the roster and the room names live.
    connect(&m_services.working, &AgentWorkingRegistry::changed, this,
            &JournalHomeView::refreshSide);
    connect(&m_services.activity, &AgentActivityRegistry::changed, this,
            &JournalHomeView::refreshSide);
    // The roster is passed both to the side column and to the digest, so a change redraws the two
    // of them.
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this, [this] {
        refreshSide();
        refreshDigest();
    });
    // Only the side column needs a push here: the digest view holds the naming store itself and
    // updates its own room names.
    connect(&m_services.naming, &ObjectNamingStore::resolvedChanged, this,
            &JournalHomeView::refreshSide);
    // The overlay decides whether the empty page offers its create button, so a change has to run
    // through refresh() to reach refreshEmpty().
    connect(&m_services.overlays, &FirstRunOverlayState::changed, this, &JournalHomeView::refresh);
    // Gives the page a valid face before its first showing. It must come last, since it touches
    // nearly all the widgets built above.
    refresh();
}

JournalHomeView::~JournalHomeView() = default;

QWidget *JournalHomeView::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 24, 0, 0);
    row->setSpacing(16);
    // These texts are only the starting ones: refresh() sets title and lede again for the empty
    // and the non-empty page.
    m_hero = new TWPageHero(QStringLiteral("Journal"), QStringLiteral("Journal"),
                            QStringLiteral("What your team has made possible."), std::nullopt, 560,
                            header);
    row->addWidget(m_hero, 0, Qt::AlignTop);
    row->addStretch(1);
    QList<TWSegmentedControl::Segment> segments {
        {journalWindowRawValue(JournalWindow::Week), QStringLiteral("This week")},
        {journalWindowRawValue(JournalWindow::Month), QStringLiteral("This month")},
        {journalWindowRawValue(JournalWindow::All), QStringLiteral("All time")}};
    m_windowPicker = new TWSegmentedControl(segments, journalWindowRawValue(m_model.window()),
                                            QStringLiteral("Time range"), header);
    m_windowPicker->setObjectName(QStringLiteral("journal.window"));
    m_windowPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_windowPicker, &TWSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) {
                // The picker deals in raw string values. One that maps to no window is ignored,
                // and the model keeps the window it has.
                if (const auto window = journalWindowFromRawValue(value.toString()))
                    m_model.setWindow(*window);
            });
    row->addWidget(m_windowPicker, 0, Qt::AlignTop);
    return header;
}

QWidget *JournalHomeView::buildSkeleton()
{
    auto *skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("journal.skeleton"));
    auto *column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Placeholder bars from top to bottom. A block without a width spans the column, one with a
    // width keeps it.
    const struct
    {
        qreal radius;
        std::optional<qreal> width;
        qreal height;
    } blocks[] {{8, 320, 16},
                {16, std::nullopt, 40},
                {8, 140, 12},
                {16, std::nullopt, 172},
                {16, std::nullopt, 172}};
    int index = 0;
    for (const auto &block : blocks) {
        // The index runs from 0 to 4, so the blocks get 0, 0.1, 0.2, 0.3 and 0.4 and no two share
        // a value. A block of fixed width is aligned left; the empty alignment lets the others
        // fill their cell.
        column->addWidget(new TWSkeleton(m_services.shimmer, block.radius, block.width,
                                         block.height, index++ * 0.1, skeleton),
                          0, block.width ? Qt::AlignLeft : Qt::Alignment());
    }
    column->addStretch(1);
    skeleton->setAccessibleName(QStringLiteral("Loading"));
    return skeleton;
}

QWidget *JournalHomeView::buildFailure()
{
    auto *failure = new QWidget;
    failure->setObjectName(QStringLiteral("journal.failure"));
    // Gives the two outer stretches some height to share, so the message stands centred in a block
    // instead of sticking to the header.
    failure->setMinimumHeight(320);
    auto *outer = new QVBoxLayout(failure);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter);
    // The design's 128 points, as written.
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle"), 128, failure);
    symbol->setColor(JournalPalette::warning);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    // Starts empty; refresh() puts the state's message here when the model reports a server error.
    m_failureText = new TWText(QString(), Tokens::typeBody, JournalPalette::textSecondary, failure);
    m_failureText->setAlignment(Qt::AlignHCenter);
    m_failureText->setWordWrap(true);
    m_failureText->setMaximumWidth(760);
    column->addWidget(m_failureText, 0, Qt::AlignHCenter);
    auto *retry = new QPushButton(QStringLiteral("Refresh"), failure);
    retry->setObjectName(QStringLiteral("journal.retry"));
    const QColor accent = JournalPalette::accent.resolve(ColorScheme::Light);
    retry->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    // The same load as on showing. The view does not wait for it: the outcome arrives through
    // stateChanged or summaryChanged.
    connect(retry, &QPushButton::clicked, this, [this] { m_model.load(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);
    return failure;
}

QWidget *JournalHomeView::buildFilled()
{
    auto *filled = new QWidget;
    filled->setObjectName(QStringLiteral("journal.filled"));
    auto *column = new QVBoxLayout(filled);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TWDivider(Qt::Horizontal, filled));
    m_stats = new JournalStatsRow(filled);
    column->addWidget(m_stats);
    column->addWidget(new TWDivider(Qt::Horizontal, filled));
    // The bar and the quality card below are always built, but refreshFilled() hides each while
    // its counts are zero.
    m_needsYou = new JournalNeedsYouBar(m_actions.onOpenRoom, m_actions.onOpenRooms, filled);
    column->addWidget(m_needsYou);
    column->addWidget(buildDigestSection());
    m_quality = new JournalQualityCard(filled);
    column->addWidget(m_quality);
    return filled;
}

QWidget *JournalHomeView::buildDigestSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("journal.digest"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(8);
    filterRow->addWidget(new TWText(QStringLiteral("Latest work"), Tokens::typeHeadline,
                                    JournalPalette::textPrimary, section));
    // The help service may return no glyph, and then the title stands alone in the row.
    if (QWidget *glyph = m_services.help.makeGlyph(HelpSurface::JournalDigest, section))
        filterRow->addWidget(glyph);
    filterRow->addStretch(1);
    filterRow->addSpacing(8);
    QList<TWSegmentedControl::Segment> segments;
    for (const auto &[filter, label] : {std::pair {JournalDigestFilter::All, "All"},
                                        std::pair {JournalDigestFilter::Artifacts, "Artifacts"},
                                        std::pair {JournalDigestFilter::Notes, "Notes"}})
        segments.append({journalDigestFilterRawValue(filter), QLatin1String(label)});
    // The filter belongs to this view, not to the model. Changing it loads nothing:
    // refreshDigest() sifts the summary already at hand.
    m_filterPicker = new TWSegmentedControl(segments, journalDigestFilterRawValue(m_filter),
                                            QStringLiteral("Show"), section);
    m_filterPicker->setObjectName(QStringLiteral("journal.filter"));
    m_filterPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_filterPicker, &TWSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) {
                if (const auto filter = journalDigestFilterFromRawValue(value.toString())) {
                    m_filter = *filter;
                    refreshDigest();
                }
            });
    filterRow->addWidget(m_filterPicker);
    column->addLayout(filterRow);

    auto *content = new QWidget(section);
    m_digestContent = new QStackedLayout(content);
    // The whole sentence is one button. It is laid out as three texts so that the middle one can
    // carry the accent colour like a link, while a click anywhere starts a room.
    auto *prompt = new JournalPlainButton(content);
    prompt->setObjectName(QStringLiteral("journal.quiet"));
    prompt->row()->setContentsMargins(16, 16, 16, 16);
    prompt->row()->setSpacing(0);
    prompt->setBackground(JournalPlainButton::Background {JournalPalette::cardFill, 1,
                                                          JournalPalette::hairline, 1, 16});
    // This text and m_quietAfter are filled by setQuietPrompt(), which cuts the sentence around
    // the fixed words added between them.
    m_quietBefore = prompt->addText(QString(), Tokens::typeCallout, JournalPalette::textSecondary);
    prompt->addText(QStringLiteral("Start something"), {13, QFont::Medium}, JournalPalette::accent);
    m_quietAfter = prompt->addText(QString(), Tokens::typeCallout, JournalPalette::textSecondary);
    prompt->row()->addStretch(1);
    connect(prompt, &QAbstractButton::clicked, this, [this] { m_actions.onStartRoom(); });
    m_quietPrompt = prompt;
    m_quietText = new TWText(QString(), Tokens::typeCallout, JournalPalette::textTertiary, content);
    // The prompt and this text share an object name, and just one of them can be the stack's
    // current page. digestQuietText() therefore goes by the current page, not by name.
    m_quietText->setObjectName(QStringLiteral("journal.quiet"));
    m_quietText->setContentsMargins(0, 12, 0, 12);
    m_quietText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The digest view stores workspace and time zone as constants, so it stays with the values the
    // model has at this moment.
    m_digest
        = new JournalDigestView({m_model.api(), m_services.previews, m_services.naming,
                                 m_services.shimmer, m_actions.onOpenObject, m_actions.onOpenRoom},
                                m_model.workspaceId(), m_model.zone(), content);
    // Exactly one of the three is current; refreshDigest() chooses it.
    m_digestContent->addWidget(m_quietPrompt);
    m_digestContent->addWidget(m_quietText);
    m_digestContent->addWidget(m_digest);
    column->addWidget(content);
    return section;
}

bool JournalHomeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        arrangeColumns();
    // The event is watched, not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void JournalHomeView::arrangeColumns()
{
    // Side by side while both fit the page, else the side column under the main one: the page
    // never scrolls sideways and its right column is never cut.
    const QMargins margins = m_pageRow->contentsMargins();
    // The least width at which both columns fit. With margins of 24 on each side and a spacing of
    // 24, that is the main part's minimum hint plus the side column's width plus 72. The side
    // column is counted even while hidden, and the hint changes with the content, which is why
    // refresh() measures again at its end.
    const int beside = m_mainPart->minimumSizeHint().width() + m_pageRow->spacing()
        + JournalSideColumn::width + margins.left() + margins.right();
    const QBoxLayout::Direction direction = m_scroll->viewport()->width() >= beside
        ? QBoxLayout::LeftToRight
        : QBoxLayout::TopToBottom;
    if (m_pageRow->direction() != direction)
        m_pageRow->setDirection(direction);
}

void JournalHomeView::showEvent(QShowEvent *event)
{
    // Qt also sends a show event when a minimised window is restored. It is not told apart from
    // the others, so that loads again too.
    QWidget::showEvent(event);
    // Each showing loads; a journal on screen stays until the answers arrive.
    m_model.load();
}

void JournalHomeView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The colour is resolved at each paint and not stored, so a repaint picks up whatever the
    // palette gives for this widget then.
    painter.fillRect(rect(), JournalPalette::pageBackground.resolve(this));
}

// Brings the whole page in line with the model's state. It may run at any time and any number of
// times: it sets everything anew and moves the header only when it sits in the wrong column.
void JournalHomeView::refresh()
{
    const FeatureLoadState &state = m_model.state();
    const bool isEmpty = state.kind() == FeatureLoadState::Case::Empty;
    m_hero->titleView()->setText(isEmpty ? QStringLiteral("Your journal")
                                         : QStringLiteral("Journal"));
    m_hero->ledeView()->setText(
        isEmpty
            ? QStringLiteral("Nothing to report yet — what your team makes and finishes will be "
                             "written up here.")
            : QStringLiteral("What your team has made possible."));
    // A time range has no use with nothing to report, so the empty page shows the header without
    // its picker.
    m_windowPicker->setVisible(!isEmpty);
    if (isEmpty) {
        m_face = Face::Empty;
        // Inserting the widget into another layout also takes it out of the old one and gives it a
        // new parent. Comparing parents first avoids doing this on each refresh.
        if (m_header->parentWidget() != m_emptyColumn->parentWidget())
            m_emptyColumn->insertWidget(0, m_header);
        refreshEmpty();
        m_layouts->setCurrentWidget(m_emptyPage);
        return;
    }
    if (m_header->parentWidget() != m_mainColumn->parentWidget())
        m_mainColumn->insertWidget(0, m_header);
    m_layouts->setCurrentWidget(m_scroll);
    switch (state.kind()) {
    case FeatureLoadState::Case::InitialLoading:
        m_face = Face::Skeleton;
        m_states->setCurrentWidget(m_skeleton);
        break;
    case FeatureLoadState::Case::ServerError:
        m_face = Face::Failure;
        m_failureText->setText(state.message());
        m_states->setCurrentWidget(m_failure);
        break;
    // Takes every state not handled above, so a reload that leaves the summary in place keeps the
    // filled page on screen.
    default:
        m_face = Face::Filled;
        m_states->setCurrentWidget(m_filled);
        // Without a summary there is nothing to fill in, so the page stays blank. The call is
        // needed for showing as well: setCurrentWidget() does nothing when the page is already the
        // current one, and would leave it hidden.
        m_filled->setVisible(m_model.summary().has_value());
        break;
    }
    // Stricter than the filled page: the main column shows with any summary, the side column only
    // once the state is Loaded.
    const bool side = state.kind() == FeatureLoadState::Case::Loaded && m_model.summary();
    // Has to come before refreshFilled(), because refreshSide() returns early while the side
    // column is hidden.
    m_side->setVisible(side);
    if (m_face == Face::Filled && m_model.summary())
        refreshFilled();
    // What it shows now may want more room than before.
    arrangeColumns();
}

// Fills the empty page with a block that fits the user's next step: start a room if a team is
// deployed, otherwise create a team. The block is kept as long as the two facts it depends on stay
// the same.
void JournalHomeView::refreshEmpty()
{
    const bool deployed = !m_services.recipes.deployedTeams().isEmpty();
    const bool overlay = m_services.overlays.firstDeployVisible();
    // The block's buttons are fixed when it is made: made again when they change.
    if (m_empty && m_emptyShape == std::pair {deployed, overlay})
        return;
    // The pair also differs when only the overlay changes with a team deployed. The block is then
    // rebuilt with the same content, which costs little and keeps the check simple.
    m_emptyShape = std::pair {deployed, overlay};
    // Deleting the old block also removes it from m_emptyColumn, so the new one takes its place
    // below the header. On the first run the pointer is null and nothing happens.
    delete m_empty;
    TWEmptyState::Options options;
    options.systemImage = QStringLiteral("book.pages");
    options.title = QStringLiteral("Nothing to report yet");
    options.actionID = QStringLiteral("journal.emptyAction");
    options.size = TWEmptyState::Size::Hero;
    if (deployed) {
        options.message = QStringLiteral(
            "This is where finished work lands — the plans, files and cards your team completes. "
            "It fills up once your team is working in a room. Start one and give them something "
            "to build.");
        options.actionTitle = QStringLiteral("Start a room");
        options.action = m_actions.onStartRoom;
    } else {
        options.message = QStringLiteral(
            "This is where finished work lands — the plans, files and cards your team completes. "
            "It stays empty until a team is running. The first step is to create one.");
        options.action = m_actions.onCreateTeam;
        // No button while the first-deploy overlay is up.
        if (!overlay)
            options.actionTitle = QStringLiteral("Create your first team");
    }
    m_empty = new TWEmptyState(options, m_emptyColumn->parentWidget());
    m_empty->setObjectName(QStringLiteral("journal.dayOne"));
    m_emptyColumn->addWidget(m_empty, 1);
}

// Requires a summary, which it dereferences without a check; refresh() makes sure of it before the
// call.
void JournalHomeView::refreshFilled()
{
    const JournalSummary &summary = *m_model.summary();
    const QDateTime now = m_services.clock.now();
    // Built once and given to both the stats row and the side column, so the two draw the same
    // days.
    const JournalShape shape
        = JournalShape::build(summary.producedDates, summary.window, now, m_model.zone());
    m_stats->setSummary(summary, shape);
    const JournalNeedsYou &needs = summary.needsYou;
    // One non-zero count is enough: no waiting questions but two blocked cards still show the bar.
    m_needsYou->setVisible(needs.questionsWaiting != 0 || needs.cardsBlocked != 0);
    m_needsYou->setNeedsYou(needs, summary.questionRoom, now);
    m_quality->setVisible(summary.quality.caught != 0 || summary.quality.escaped != 0);
    m_quality->setQuality(summary.quality);
    m_side->setSummary(summary, shape);
    refreshDigest();
    refreshSide();
}

// Puts one of three things in the digest area: a quiet text or prompt when the window holds
// nothing, a hint when the filter leaves nothing, or the rooms themselves.
void JournalHomeView::refreshDigest()
{
    // Board and roster signals can arrive before the first summary does.
    if (!m_model.summary())
        return;
    const JournalSummary &summary = *m_model.summary();
    const QList<JournalDeliverable> items
        = JournalDigest::digestItems(summary.deliverables, m_filter);
    // Under Notes an empty map is passed, so code links have no say in which rooms are listed.
    const QList<JournalDigestRoom> rooms = JournalDigest::digestRooms(
        items,
        m_filter == JournalDigestFilter::Notes ? QHash<QString, int>() : summary.codeLinkedByRoom);
    // Asks the unfiltered summary on purpose. If it went by the filtered items, a filter with no
    // matches would hide the picker and leave no way back to All.
    const bool hasAnything = !summary.deliverables.isEmpty() || !summary.codeLinkedByRoom.isEmpty();
    m_filterPicker->setVisible(hasAnything);
    if (!hasAnything) {
        const JournalShape shape = JournalShape::build(summary.producedDates, summary.window,
                                                       m_services.clock.now(), m_model.zone());
        const std::optional<QString> stretch = JournalPhrases::quietStretch(shape.days);
        // Cards the team moved or finished are work the stats row tells of: no day of nothing,
        // and nothing to start.
        const bool cardsMoved
            = summary.cardsMoved > 0 || !JournalDigest::headlinePhrases(summary).isEmpty();
        if (cardsMoved) {
            m_quietText->setText(JournalPhrases::cardsOnlyText);
            m_digestContent->setCurrentWidget(m_quietText);
            return;
        }
        // Without a stretch to name, the sentence is just its second half. Both forms contain the
        // words that setQuietPrompt() splits on.
        setQuietPrompt(stretch ? QStringLiteral("Nothing was produced ") + *stretch
                               + QStringLiteral(". Start something and it lands here.")
                               : QStringLiteral("Start something and it lands here."));
        m_digestContent->setCurrentWidget(m_quietPrompt);
        return;
    }
    // Something was produced, but not of the chosen kind, so the text points back to All and the
    // picker stays visible.
    if (rooms.isEmpty()) {
        m_quietText->setText(m_filter == JournalDigestFilter::All
                                 ? QStringLiteral("Nothing produced this window.")
                                 : m_filter == JournalDigestFilter::Artifacts
                                 ? QStringLiteral("No files this window — try All.")
                                 : QStringLiteral("No notes this window — try All."));
        m_digestContent->setCurrentWidget(m_quietText);
        return;
    }
    // Filled before it becomes current, so the stack does not switch to outdated rooms. Calling it
    // again keeps the rooms the user has unfolded.
    m_digest->setDigest(rooms, m_model.boards(), m_services.roster.agents(),
                        m_services.clock.now());
    m_digestContent->setCurrentWidget(m_digest);
}

void JournalHomeView::setQuietPrompt(const QString &text)
{
    m_quietPromptText = text;
    // Must match the fixed middle text given to the prompt in buildDigestSection(), since that
    // text is shown whatever is passed here.
    const QString marker = QStringLiteral("Start something");
    const qsizetype at = text.indexOf(marker);
    // For "Start something and it lands here." the marker is at 0, so the text before is empty and
    // the one after is " and it lands here.", from position 15. If the marker is missing, the
    // whole text goes before the fixed words.
    m_quietBefore->setText(at < 0 ? text : text.left(at));
    m_quietAfter->setText(at < 0 ? QString() : text.mid(at + marker.size()));
    // The sentence is spread over three texts, so the button carries it whole for assistive
    // technology.
    m_quietPrompt->setAccessibleName(text);
}

// The quiet sentence now current in the digest area, or an empty string while the rooms are
// current there. The prompt's sentence comes from the stored copy, because its widgets hold only
// pieces of it.
QString JournalHomeView::digestQuietText() const
{
    if (m_digestContent->currentWidget() == m_quietPrompt)
        return m_quietPromptText;
    if (m_digestContent->currentWidget() == m_quietText)
        return m_quietText->text();
    return {};
}

void JournalHomeView::refreshSide()
{
    // Visibility is asked relative to this view, so the column is filled even while the view
    // itself is not on screen. A hidden column is skipped; refresh() fills it when it shows it
    // again.
    if (!m_side->isVisibleTo(this) || !m_model.summary())
        return;
    const QDateTime now = m_services.clock.now();
    const QList<DiscussionAgent> &roster = m_services.roster.agents();
    // Names not yet resolved do not hold this up: the entries are built from what the store has,
    // and resolvedChanged brings the method back when more arrive.
    const JournalRightNow right = JournalRightNowRules::rightNow(
        {m_services.working, m_services.activity, roster, m_services.naming.resolved(),
         m_services.recipes.currentTeamAgentIds(std::nullopt)},
        now);
    m_side->setRightNow(right.entries, right.idleLine, roster);
    // The working agents' scopes, so their rooms can be named.
    const QStringList scopes = JournalRightNowRules::workingScopeIDs(m_services.working, now);
    // The list in one string, to compare with the last request: scopes a and b give "a|b". The
    // same scopes in another order count as new and are asked for again.
    const QString key = scopes.join(QLatin1Char('|'));
    if (key != m_prefetchedScopes) {
        // Stored before the request goes out. prefetch() can lead to resolvedChanged, which runs
        // this method again; with the key already in place that run finds nothing new to ask for,
        // and the two do not call each other without end.
        m_prefetchedScopes = key;
        m_services.naming.prefetch(scopes);
    }
}
