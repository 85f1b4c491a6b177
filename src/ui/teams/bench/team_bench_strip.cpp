/*
 * Shows the personas that can still join a team, grouped under tabs, and turns clicks and drops
 * into signals for the owner to act on. Each setter stores its input and, when it differs, runs
 * refresh, which derives the ranked candidates, the buckets and the rows anew from the stored
 * inputs, the saved teams and the grouping preference. The chosen grouping lives in UserDefaults
 * and comes back through its change signal, while the chosen tab lives only in m_tab. The
 * coordinator's row has its own path, refreshSeat, driven by the roster and the offer flag.
 */
#include "ui/teams/bench/team_bench_strip.h"

#include "foundation/user_defaults.h"
#include "realtime/workspace_roster_store.h"
#include "teams/bench/managed_coordinator_seat.h"
#include "teams/recipe_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/teams/bench/bench_compare_view.h"
#include "ui/teams/bench/managed_seat_row.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr TypeToken benchHintType {11, QFont::Normal};

// A one-pixel hairline that takes the width it is given.
class BenchHairline final : public QWidget
{
public:
    explicit BenchHairline(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace

TeamBenchStrip::TeamBenchStrip(const QString &teamId, const RecipeStore &recipes,
                               const WorkspaceRosterStore &roster, UserDefaults &defaults,
                               QWidget *parent)
    : QWidget(parent)
    , m_teamId(teamId)
    , m_recipes(recipes)
    , m_roster(roster)
    , m_defaults(defaults)
{
    setAccessibleName(QStringLiteral("Bench"));
    setAcceptDrops(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(12);
    // The header has to come first: it creates m_count and m_groupBy, which nameParts and refresh
    // use unchecked, and it takes layout position 0, which refreshSeat counts on when it inserts
    // the coordinator's row at 1.
    buildHeader(m_layout);

    m_benchTabsBox = new QWidget(this);
    auto *tabsRow = new QHBoxLayout(m_benchTabsBox);
    tabsRow->setContentsMargins(0, 0, 0, 8);
    tabsRow->addStretch();
    m_layout->addWidget(m_benchTabsBox);

    m_compare = new BenchCompareView(teamId, this);
    m_layout->addWidget(m_compare);
    connect(m_compare, &BenchCompareView::addRequested, this, &TeamBenchStrip::addRequested);
    connect(m_compare, &BenchCompareView::recastAndAddRequested, this,
            &TeamBenchStrip::recastAndAddRequested);
    connect(m_compare, &BenchCompareView::setUpRequested, this, &TeamBenchStrip::setUpRequested);

    m_hint = new TWText(QString(), benchHintType, Tokens::inkTertiary, this);
    m_hint->setWordWrap(true);
    m_layout->addWidget(m_hint);
    // Needed before the first refresh, which calls setWanted on it without a null check.
    m_hintCue = std::make_unique<AttentionCueTarget>(m_hint, QStringLiteral("bench-addHint"),
                                                     AttentionCue::Edge::Bottom, false);

    m_empty = new TWText(QStringLiteral("Drag a member here to take them off the team."),
                         benchHintType, Tokens::inkTertiary, this);
    m_layout->addWidget(m_empty);
    m_layout->addStretch();

    connect(&recipes, &RecipeStore::savedTeamsChanged, this, &TeamBenchStrip::refresh);
    connect(&roster, &WorkspaceRosterStore::agentsChanged, this, &TeamBenchStrip::refreshSeat);
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key != schemeKey)
            return;
        // Bucket keys belong to one grouping, so a tab picked under the old one may not exist
        // under the new. "all" is put in the tab list under every grouping.
        m_tab = QStringLiteral("all");
        refresh();
    });
    nameParts();
    refreshSeat();
    refresh();
}

void TeamBenchStrip::nameParts()
{
    const QString prefix = QStringLiteral("team.") + accessibilitySlug(m_teamId);
    setObjectName(prefix + QStringLiteral(".bench"));
    m_hint->setObjectName(prefix + QStringLiteral(".bench.hint"));
    m_count->setObjectName(prefix + QStringLiteral(".bench.count"));
    // The loop has no count of its own and ends at the first index for which tab returns null.
    for (int i = 0; QAbstractButton *pill = m_groupBy->tab(i); ++i)
        pill->setObjectName(prefix + QStringLiteral(".bench.groupBy.")
                            + accessibilitySlug(pill->property("tabKey").toString()));
}

void TeamBenchStrip::setTeamId(const QString &teamId)
{
    if (teamId == m_teamId)
        return;
    m_teamId = teamId;
    nameParts();
    m_compare->setTeamId(teamId);
    // refreshBenchTabs keeps the bar while its items match this list. Two teams can have identical
    // items, so without clearing it the bar would keep names made from the old team's id.
    m_benchTabItems.clear(); // named after the team: built again
    delete m_seatRow;
    // refreshSeat builds a row only when this pointer is null; left dangling, it would be used
    // after the delete.
    m_seatRow = nullptr;
    refreshSeat();
    refresh();
}

// Defined here, where AttentionCueTarget is a complete type, because the header only declares it
// and the unique_ptr needs its destructor.
TeamBenchStrip::~TeamBenchStrip() = default;

void TeamBenchStrip::setInputs(const TeamBenchStripInputs &inputs)
{
    // The id goes first so that whatever the later setters rebuild is named after the new team.
    // The cue comes after the team, library and readiness because it looks at whether their
    // refreshes left the hint showing.
    setTeamId(inputs.teamId);
    setTeam(inputs.team);
    setLibrary(inputs.library);
    setReadiness(inputs.readiness, inputs.models);
    setCueAddHint(inputs.cueAddHint);
    setLeadWithManagedOffered(inputs.offersLeadWithManaged);
}

void TeamBenchStrip::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *starters = new TWText(QStringLiteral("STARTERS"), TypeToken {11, QFont::Normal, true},
                                Tokens::inkTertiary, this);
    starters->setTracking(1.6);
    header->addWidget(starters);
    m_count = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
    header->addWidget(m_count);
    header->addWidget(new BenchHairline(this), 1, Qt::AlignVCenter);

    m_groupByBox = new QWidget(this);
    auto *groupRow = new QHBoxLayout(m_groupByBox);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(8);
    groupRow->addWidget(
        new TWText(QStringLiteral("Group by"), Tokens::typeCaption, Tokens::inkTertiary, this));
    m_groupBy = new TWPillTabs(
        {{QStringLiteral("function"), QStringLiteral("Function"), std::nullopt},
         {QStringLiteral("provider"), QStringLiteral("Provider"), std::nullopt},
         {QStringLiteral("readyHere"), QStringLiteral("Ready here"), std::nullopt}},
        BenchGrouping::schemeKey(scheme()), QStringLiteral("Group the bench by"),
        [](const QString &key) { return key; }, m_groupByBox);
    groupRow->addWidget(m_groupBy);
    connect(m_groupBy, &TWPillTabs::selectionChanged, this, [this](const QString &key) {
        // Only the preference is written here; the redraw follows from UserDefaults::changed,
        // handled in the constructor. Picking the grouping already in force writes nothing.
        if (key != BenchGrouping::schemeKey(scheme()))
            m_defaults.setValue(schemeKey, key);
    });
    header->addWidget(m_groupByBox);
    layout->addLayout(header);
}

void TeamBenchStrip::setTeam(const SavedTeam &team)
{
    if (team == m_team)
        return;
    m_team = team;
    refresh();
}

void TeamBenchStrip::setLibrary(const QList<AgentRecipe> &library)
{
    if (library == m_library)
        return;
    m_library = library;
    refresh();
}

void TeamBenchStrip::setReadiness(const CLIReadinessMap &readiness, const CLIModelMap &models)
{
    if (readiness == m_readiness && models == m_models)
        return;
    m_readiness = readiness;
    m_models = models;
    refresh();
}

void TeamBenchStrip::setCueAddHint(bool wanted)
{
    m_cueAddHint = wanted;
    // The cue is wanted only while its hint shows. isVisibleTo asks about visibility relative to
    // the strip, so the answer holds even before the strip itself is on screen.
    m_hintCue->setWanted(wanted && m_hint->isVisibleTo(this));
}

void TeamBenchStrip::setLeadWithManagedOffered(bool offered)
{
    if (offered == m_leadWithManagedOffered)
        return;
    m_leadWithManagedOffered = offered;
    refreshSeat();
}

BenchGrouping::Scheme TeamBenchStrip::scheme() const
{
    return BenchGrouping::schemeFromRaw(m_defaults.stringValue(schemeKey));
}

QList<AgentRecipe> TeamBenchStrip::rankedCandidates() const
{
    return BenchGrouping::rankByTeamUse(TeamsHome::benchCandidates(m_library, m_team, m_readiness),
                                        m_recipes.savedTeams());
}

QList<BenchGrouping::Bucket> TeamBenchStrip::buckets() const
{
    return BenchGrouping::buckets(rankedCandidates(), scheme(), m_readiness, m_models);
}

QList<AgentRecipe> TeamBenchStrip::visibleRows() const
{
    // Must give the same personas as the rows built in refresh, which makes this same members call
    // on lists it has already computed.
    return BenchGrouping::members(m_tab, rankedCandidates(), buckets());
}

QString TeamBenchStrip::addHint() const
{
    return benchAddHint(rankedCandidates(), m_readiness, m_models);
}

bool TeamBenchStrip::acceptDrop(const QStringList &texts)
{
    // The ids are gathered in full before the first signal goes out, so a slot that refreshes the
    // strip while handling one member does not disturb the rest. Text that yields no ids emits
    // nothing and returns false.
    const QStringList members = TeamsHome::droppedMemberIds(texts);
    for (const QString &id : members)
        Q_EMIT memberDropped(id);
    return !members.isEmpty();
}

// Derives the whole strip from its stored inputs, ranking the candidates once and passing that
// list on to the buckets, tabs, rows and hint so that they agree. With no candidates, the tabs,
// table and hint give way to the line about dragging members here.
void TeamBenchStrip::refresh()
{
    const QList<AgentRecipe> ranked = rankedCandidates();
    const bool any = !ranked.isEmpty();
    m_count->setText(any ? QStringLiteral("%1 available").arg(ranked.size())
                         : QStringLiteral("none left to add"));
    m_groupByBox->setVisible(any);
    {
        // Without the blocker, following the preference would look like a user's pick and re-enter
        // the selection handler.
        const QSignalBlocker blocker(m_groupBy);
        m_groupBy->setSelection(BenchGrouping::schemeKey(scheme()));
    }
    const QList<BenchGrouping::Bucket> found
        = BenchGrouping::buckets(ranked, scheme(), m_readiness, m_models);
    refreshBenchTabs(found, static_cast<int>(ranked.size()));
    m_benchTabsBox->setVisible(any);
    m_compare->setVisible(any);
    m_hint->setVisible(any);
    m_empty->setVisible(!any);

    const QList<SavedTeam> teams = m_recipes.savedTeams();
    QList<BenchRowFacts> rows;
    for (const AgentRecipe &persona : BenchGrouping::members(m_tab, ranked, found))
        rows.append(BenchRowFacts::of(persona, m_readiness, m_models, teams));
    m_compare->setLibrary(m_library);
    m_compare->setRows(rows);
    m_hint->setText(benchAddHint(ranked, m_readiness, m_models));
    m_hintCue->setWanted(m_cueAddHint && any);
}

void TeamBenchStrip::refreshBenchTabs(const QList<BenchGrouping::Bucket> &buckets, int candidates)
{
    QList<TWPillTabs::Item> items {{QStringLiteral("all"), QStringLiteral("All"), candidates}};
    for (const BenchGrouping::Bucket &bucket : buckets)
        items.append({bucket.key, bucket.label, static_cast<int>(bucket.agents.size())});
    QList<QString> shape;
    // Each item becomes text such as "all|All|7". The count is part of it, so a bucket growing
    // from 3 to 4 personas also gets a new bar.
    for (const TWPillTabs::Item &item : items)
        shape.append(item.key + QLatin1Char('|') + item.label + QLatin1Char('|')
                     + QString::number(item.count.value_or(0)));
    // Picking a tab changes m_tab but not the items, so the refresh it sets off normally ends here
    // with the bar kept. The blocker stops setSelection from starting another refresh.
    if (m_benchTabs && shape == m_benchTabItems) {
        const QSignalBlocker blocker(m_benchTabs);
        m_benchTabs->setSelection(m_tab);
        return;
    }
    // The tabs a bar shows are fixed: a new list of buckets gets a new bar.
    m_benchTabItems = shape;
    delete m_benchTabs;
    const QString teamSlug = accessibilitySlug(m_teamId);
    m_benchTabs = new TWPillTabs(
        items, m_tab, QStringLiteral("Bench tabs"),
        [teamSlug](const QString &key) {
            return QStringLiteral("team.") + teamSlug + QStringLiteral(".bench.tab.")
                + accessibilitySlug(key);
        },
        m_benchTabsBox);
    // The cast relies on the QHBoxLayout given to this box in the constructor. Position 0 keeps
    // the bar left of the stretch added there.
    static_cast<QHBoxLayout *>(m_benchTabsBox->layout())->insertWidget(0, m_benchTabs);
    connect(m_benchTabs, &TWPillTabs::selectionChanged, this, [this](const QString &key) {
        m_tab = key;
        refresh();
    });
}

// Creates the row the first time it is both offered and backed by a seat in the roster. After that
// the row is hidden and shown rather than deleted; a hidden row is not updated, but it gets the
// current seat before it shows again.
void TeamBenchStrip::refreshSeat()
{
    const std::optional<DiscussionAgent> seat = managedCoordinatorSeat(m_roster.agents());
    const bool shown = m_leadWithManagedOffered && seat.has_value();
    if (shown && !m_seatRow) {
        m_seatRow = new ManagedSeatRow(m_teamId, *seat, this);
        // Position 1 is directly below the header and above the tabs.
        m_layout->insertWidget(1, m_seatRow);
        connect(m_seatRow, &ManagedSeatRow::makeLeadRequested, this,
                &TeamBenchStrip::leadWithManagedRequested);
    } else if (shown) {
        m_seatRow->setSeat(*seat);
    }
    if (m_seatRow)
        m_seatRow->setVisible(shown);
}

void TeamBenchStrip::setDropTargeted(bool targeted)
{
    // Repaints only on a real change of state, since paintEvent draws nothing but the drop
    // highlight.
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    update();
}

void TeamBenchStrip::paintEvent(QPaintEvent *)
{
    if (!m_dropTargeted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    QColor wash = accent;
    wash.setAlphaF(0.08);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(wash);
    QPen dashed(accent, 1);
    // Dash lengths are in pen widths, so this one-pixel pen draws 5 pixels and skips 4.
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.drawRoundedRect(shape, 12, 12);
}

void TeamBenchStrip::dragEnterEvent(QDragEnterEvent *event)
{
    // Any text is taken as a possible drop at this stage; whether it names a member is settled in
    // dropEvent.
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void TeamBenchStrip::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TeamBenchStrip::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void TeamBenchStrip::dropEvent(QDropEvent *event)
{
    // A drop ends the drag without a leave event, so the highlight has to be cleared here too.
    setDropTargeted(false);
    if (acceptDrop({event->mimeData()->text()}))
        event->acceptProposedAction();
    else
        event->ignore();
}
