/*
 * Shows the rules of one lane or of the whole board, their recent activity, and a composer for
 * adding or editing a rule. The three are pages of one stacked widget, and refresh() rebuilds the
 * page of the current tab from the store and the runner. Changes in either call refresh() as well,
 * so rows are never updated in place. While m_draft is set the composer has the popover and
 * refresh() leaves the pages alone. Saving, deleting and cancelling therefore close the draft
 * first and refresh afterwards.
 */
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"

#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/board/room_board_rule_wording.h"
#include "rooms/supervision/room_rules_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/window_placement.h"
#include "ui/kit/window_shape.h"
#include "ui/rooms/lane_rules/room_rule_composer.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace RoomBoardRules;
using Activity = RoomRulesRunner::Activity;

namespace {

constexpr int popoverWidth = 460;
constexpr int popoverMaxHeight = 520;
constexpr int cornerRadius = 10;

QScrollArea *scrollOver(QWidget *list, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the list, which is why the callers create it without a
    // parent.
    scroll->setWidget(list);
    return scroll;
}

// The list's whole height while the popover has room for it; it scrolls beyond that.
void fitScroll(QScrollArea *scroll, QWidget *list)
{
    // The width comes to 416: 460 less the two 16 px margins, less another 12.
    list->setFixedWidth(popoverWidth - 32 - 12);
    // A list 200 px high asks for 200 and shows whole; one of 900 asks for 340 and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 340));
}

struct OutcomeLook
{
    QString symbol;
    DynamicColor color;
};

OutcomeLook lookOf(Activity::Outcome outcome)
{
    // The switch has no default label, so compilers that check enum switches can point out an
    // outcome without a look. The empty look below covers values outside the enum.
    switch (outcome) {
    case Activity::Outcome::Ran:
        return {QStringLiteral("bolt"), Tokens::accent};
    case Activity::Outcome::Stopped:
        return {QStringLiteral("hand.raised"), Tokens::inkSecondary};
    case Activity::Outcome::CouldntRun:
        return {QStringLiteral("exclamationmark.triangle.fill"), Tokens::warning};
    }
    return {};
}

} // namespace

// These strings are both the labels of the tab control and what tabFromRawValue() accepts, so a
// reworded label has to change in both places to keep the round trip.
QString RoomLaneRulesPopover::rawValue(Tab tab)
{
    return tab == Tab::Rules ? QStringLiteral("Rules") : QStringLiteral("Activity");
}

std::optional<RoomLaneRulesPopover::Tab> RoomLaneRulesPopover::tabFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("Rules"))
        return Tab::Rules;
    if (raw == QLatin1String("Activity"))
        return Tab::Activity;
    // The comparison is exact and case-sensitive; "rules" in lower case gives no tab.
    return std::nullopt;
}

QString RoomLaneRulesPopover::runCountText(const RoomRule &rule)
{
    if (rule.runCount == 1)
        return QStringLiteral("Ran once");
    if (rule.runCount > 1)
        return QStringLiteral("Ran %1 times").arg(rule.runCount);
    // A rule that has not run is worded by its moment: one that waits for the board's completion
    // "Hasn't happened yet", any other is "Never run".
    return rule.moment == RuleMoment::OnBoardComplete ? QStringLiteral("Hasn't happened yet")
                                                      : QStringLiteral("Never run");
}

QString RoomLaneRulesPopover::activityHeadline(const Activity &entry)
{
    // An empty title leaves out the dash and quotes together, so the headline is just "Ran" and
    // not "Ran" followed by empty quotes.
    const QString card = entry.cardTitle.isEmpty()
        ? QString()
        : QStringLiteral(" — “") + entry.cardTitle + QStringLiteral("”");
    switch (entry.outcome) {
    case Activity::Outcome::Ran:
        return QStringLiteral("Ran") + card;
    case Activity::Outcome::Stopped:
        return QStringLiteral("Stopped a change") + card;
    case Activity::Outcome::CouldntRun:
        // Only a failed run adds the entry's detail, after a second dash: "Couldn't run", the
        // card's title, then the reason.
        return QStringLiteral("Couldn't run") + card + QStringLiteral(" — ") + entry.detail;
    }
    return {};
}

// As a Qt::Popup the widget closes when the user presses outside it. It keeps its own scope and
// binding but only references to the store, the runner and the help links, so those have to
// outlive it.
RoomLaneRulesPopover::RoomLaneRulesPopover(Scope scope, RoomRulesStore &store,
                                           RoomRulesRunner &runner, RoomRulesBinding binding,
                                           Tab tab, HelpLinks &help, QWidget *parent)
    : QWidget(parent, Qt::Popup)
    , m_scope(std::move(scope))
    , m_store(store)
    , m_runner(runner)
    , m_binding(std::move(binding))
    , m_help(help)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("rules.popover"));
    WindowShape::roundCorners(this, cornerRadius);
    setFixedWidth(popoverWidth);
    setMaximumHeight(popoverMaxHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    m_content = new QStackedWidget(this);
    m_content->addWidget(buildRulesTab());
    m_content->addWidget(buildActivityTab());
    column->addWidget(m_content, 1);

    connect(&m_store, &RoomRulesStore::rulesChanged, this, &RoomLaneRulesPopover::refresh);
    connect(&m_runner, &RoomRulesRunner::activityChanged, this, &RoomLaneRulesPopover::refresh);
    // The first refresh comes last because it uses the tab control, the stack and the widgets of
    // both pages, which the build methods above create.
    refresh();
}

QWidget *RoomLaneRulesPopover::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *line = new QHBoxLayout;
    auto *title = new TWText(isBoard() ? QStringLiteral("Board rules")
                                       : laneTitle(m_scope.lane) + QStringLiteral(" rules"),
                             Tokens::typeHeadline, Tokens::ink, header);
    title->setObjectName(QStringLiteral("rules.popover.title"));
    line->addWidget(title);
    line->addStretch(1);
    // Each segment carries its Tab as an int, and the handler below casts the selected value back
    // to a Tab.
    m_tabs = new TWSegmentedControl(
        {{int(Tab::Rules), rawValue(Tab::Rules)}, {int(Tab::Activity), rawValue(Tab::Activity)}},
        int(m_tab), QStringLiteral("Rules section"), header);
    m_tabs->setFixedWidth(150);
    connect(m_tabs, &TWSegmentedControl::selectionChanged, this, [this](const QVariant &value) {
        m_tab = Tab(value.toInt());
        refresh();
    });
    line->addWidget(m_tabs);
    column->addLayout(line);
    auto *explanation = new TWText(
        isBoard() ? QStringLiteral("This board as a whole. Rules run on this computer while "
                                   "Dizuri is open.")
                  : QStringLiteral("Rules run on this computer while Dizuri is open."),
        Tokens::typeCaption, Tokens::inkTertiary, header);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    return header;
}

QWidget *RoomLaneRulesPopover::buildRulesTab()
{
    // The page has no parent here; the stacked widget takes ownership when the constructor adds
    // it.
    m_rulesPage = new QWidget;
    auto *column = new QVBoxLayout(m_rulesPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_rulesList = new QWidget;
    m_rulesList->setObjectName(QStringLiteral("rules.popover.list"));
    auto *rows = new QVBoxLayout(m_rulesList);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_rulesScroll = scrollOver(m_rulesList, m_rulesPage);
    m_rulesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_rulesScroll, 1);

    // The empty message shares the page with the list, and refreshRules() shows one or the other.
    m_empty = new QWidget(m_rulesPage);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 8, 0, 8);
    empty->setSpacing(8);
    m_emptyTitle
        = new TWText(isBoard() ? QStringLiteral("Nothing happens when this board finishes yet.")
                               : QStringLiteral("Nothing happens in this lane yet."),
                     Tokens::typeBody, Tokens::inkSecondary, m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("rules.popover.emptyTitle"));
    empty->addWidget(m_emptyTitle);
    auto *line = new TWText(
        isBoard() ? QStringLiteral("A rule reacts to the last card landing, or to the board being "
                                   "called finished — or refuses to let it be called finished at "
                                   "all.")
                  : QStringLiteral("A rule reacts to a card arriving, leaving, sitting too long — "
                                   "or refuses the change before it happens."),
        Tokens::typeCaption, Tokens::inkTertiary, m_empty);
    line->setWordWrap(true);
    empty->addWidget(line);
    column->addWidget(m_empty);

    m_add = new QPushButton(QStringLiteral("Add rule"), m_rulesPage);
    m_add->setObjectName(QStringLiteral("rules.popover.add"));
    m_add->setIcon(
        QIcon(kitIconPixmap(QStringLiteral("plus"), 13, Qt::white, devicePixelRatioF())));
    const QColor accent = Tokens::accent.resolve(this);
    m_add->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    // The draft is made at the click, so it starts from the context's time at that moment and not
    // from when the popover was built.
    connect(m_add, &QPushButton::clicked, this,
            [this] { openDraft(RuleDraft::forScope(m_scope, context().now)); });
    column->addWidget(m_add, 0, Qt::AlignLeft);
    column->addStretch(0);
    return m_rulesPage;
}

QWidget *RoomLaneRulesPopover::buildActivityTab()
{
    m_activityPage = new QWidget;
    auto *column = new QVBoxLayout(m_activityPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_onlyNeverRun
        = new QCheckBox(isBoard() ? QStringLiteral("Only rules that haven't happened yet")
                                  : QStringLiteral("Only rules that have never run"),
                        m_activityPage);
    m_onlyNeverRun->setObjectName(QStringLiteral("rules.popover.neverRun"));
    // The flag is stored before the refresh because refreshActivity() decides from it which parts
    // of the page to show.
    connect(m_onlyNeverRun, &QCheckBox::toggled, this, [this](bool on) {
        m_neverRunOnly = on;
        refresh();
    });
    column->addWidget(m_onlyNeverRun, 0, Qt::AlignLeft);

    // The page has two views, the never-run rules and the session's activity. Each has a list and
    // a text for when that list is empty, and refreshActivity() shows at most one of the four.
    m_neverRunList = new QWidget(m_activityPage);
    auto *never = new QVBoxLayout(m_neverRunList);
    never->setContentsMargins(0, 0, 0, 0);
    never->setSpacing(8);
    column->addWidget(m_neverRunList);
    m_everyRuleRan
        = new TWText(isBoard() ? QStringLiteral("Every rule here has fired at least once.")
                               : QStringLiteral("Every rule on this lane has fired at least "
                                                "once."),
                     Tokens::typeCaption, Tokens::inkTertiary, m_activityPage);
    column->addWidget(m_everyRuleRan);

    m_activityList = new QWidget;
    m_activityList->setObjectName(QStringLiteral("rules.popover.activity"));
    auto *rows = new QVBoxLayout(m_activityList);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    m_activityScroll = scrollOver(m_activityList, m_activityPage);
    column->addWidget(m_activityScroll, 1);
    m_activityEmpty = new TWText(
        QStringLiteral("Nothing yet this session. Activity is kept while Dizuri is open; the run "
                       "counts beside each rule are what persist."),
        Tokens::typeCaption, Tokens::inkTertiary, m_activityPage);
    m_activityEmpty->setObjectName(QStringLiteral("rules.popover.activityEmpty"));
    m_activityEmpty->setWordWrap(true);
    column->addWidget(m_activityEmpty);
    column->addStretch(1);
    return m_activityPage;
}

QList<RoomRule> RoomLaneRulesPopover::scopedRules() const
{
    // The rules are read from the store on each call and filtered to this scope; no copy is kept
    // that could go stale.
    return rulesInScope(m_store.rules(m_binding.scope), m_scope);
}

QList<Activity> RoomLaneRulesPopover::scopedActivity() const
{
    // Activity is matched by rule id against the rules now in scope, so the entries of a removed
    // rule disappear with it. The runner's order is kept.
    QSet<QString> ids;
    for (const RoomRule &rule : scopedRules())
        ids.insert(rule.id);
    QList<Activity> entries;
    for (const Activity &entry : m_runner.activity()) {
        if (ids.contains(entry.ruleID))
            entries.append(entry);
    }
    return entries;
}

void RoomLaneRulesPopover::refresh()
{
    // The tabs are hidden during a draft, so the user cannot switch pages and leave the composer
    // behind.
    m_tabs->setVisible(!m_draft);
    // A store or runner change that arrives while a rule is being edited stops here, and the
    // composer stays on screen. The pages catch up at the refresh after the draft closes.
    if (m_draft)
        return;
    // The control is set from m_tab, which is the one record of the current tab.
    m_tabs->setSelection(int(m_tab));
    if (m_tab == Tab::Rules) {
        refreshRules();
        m_content->setCurrentWidget(m_rulesPage);
    } else {
        refreshActivity();
        m_content->setCurrentWidget(m_activityPage);
    }
    // The new rows can change the height the popover needs, so it is resized after each rebuild.
    adjustSize();
}

void RoomLaneRulesPopover::refreshRules()
{
    const QList<RoomRule> rules = scopedRules();
    m_rulesScroll->setVisible(!rules.isEmpty());
    m_empty->setVisible(rules.isEmpty());
    // Rows may be clearing from inside their own signal (a switch turned): they go later.
    clearLayout(*m_rulesList->layout(), ClearedWidgets::DetachAndDeleteLater);
    // One context is taken for the whole rebuild, so all rows use the same persona names and agent
    // state.
    const Context now = context();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const RoomRule rule = rules[i];
        auto *row = new QWidget(m_rulesList);
        row->setObjectName(QStringLiteral("rules.popover.rule.") + rule.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto *enabled = new QCheckBox(row);
        enabled->setObjectName(QStringLiteral("rules.popover.enabled"));
        enabled->setAccessibleName(QStringLiteral("Enabled"));
        // The state is set before the signal is connected, so building a row does not write to the
        // store.
        enabled->setChecked(rule.enabled);
        enabled->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The id is copied into the handler because the row outlives this loop's rule.
        connect(enabled, &QCheckBox::toggled, this,
                [this, id = rule.id](bool on) { m_store.setEnabled(on, id, m_binding.scope); });
        line->addWidget(enabled, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *sentenceText = new TWText(sentence(rule, {}, now.personaNames), Tokens::typeCallout,
                                        rule.enabled ? Tokens::ink : Tokens::inkTertiary, row);
        sentenceText->setObjectName(QStringLiteral("rules.popover.sentence"));
        sentenceText->setWordWrap(true);
        texts->addWidget(sentenceText);
        // The agent is resolved anew at each rebuild. When it is broken the row gains a "Paused"
        // line with the reason, whether or not the rule's own switch is on.
        const Referent agent = resolveAgent(rule.action, now, std::nullopt);
        if (agent.kind == Referent::Kind::Broken) {
            auto *paused = new QHBoxLayout;
            paused->setSpacing(4);
            auto *symbol
                = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 11, row);
            symbol->setColor(Tokens::warning);
            paused->addWidget(symbol);
            auto *pausedText = new TWText(QStringLiteral("Paused — ") + agent.reason,
                                          Tokens::typeCaption, Tokens::warning, row);
            pausedText->setObjectName(QStringLiteral("rules.popover.paused"));
            paused->addWidget(pausedText, 1);
            texts->addLayout(paused);
        }
        auto *count = new TWText(runCountText(rule), Tokens::typeCaption, Tokens::inkTertiary, row);
        count->setObjectName(QStringLiteral("rules.popover.runCount"));
        texts->addWidget(count);
        line->addLayout(texts, 1);
        auto *edit = new QPushButton(QStringLiteral("Edit"), row);
        edit->setObjectName(QStringLiteral("rules.popover.edit"));
        edit->setFlat(true);
        edit->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; font-size: 12px; }")
                .arg(Tokens::accent.resolve(this).name()));
        // The handler keeps a full copy of the rule, so Edit opens it as it was when the row was
        // built; a change in the store rebuilds the row with a new copy.
        connect(edit, &QPushButton::clicked, this,
                [this, rule] { openDraft(RuleDraft::fromRule(rule)); });
        line->addWidget(edit, 0, Qt::AlignTop);
        m_rulesList->layout()->addWidget(row);
        // Dividers go between rows only: three rules get two, a single rule none.
        if (i + 1 < rules.size()) {
            auto *divider = new QFrame(m_rulesList);
            divider->setObjectName(QStringLiteral("rules.popover.divider"));
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(Tokens::hairline.resolve(this).name()));
            m_rulesList->layout()->addWidget(divider);
        }
    }
    // The cast relies on buildRulesTab() giving this list a QVBoxLayout. The stretch takes the
    // spare height, so a short list stays at the top of the scroll area.
    static_cast<QVBoxLayout *>(m_rulesList->layout())->addStretch(1);
    // The fit comes after the rows are in place because it measures the list's size hint.
    fitScroll(m_rulesScroll, m_rulesList);
}

void RoomLaneRulesPopover::refreshActivity()
{
    // When the box already has this state, setChecked emits no toggled signal, so the refresh that
    // the box itself started does not start another.
    m_onlyNeverRun->setChecked(m_neverRunOnly);
    const Context now = context();
    QList<RoomRule> neverRun;
    for (const RoomRule &rule : scopedRules()) {
        // The stored run count decides, not the session's activity, so a rule that ran in an
        // earlier session does not count as never run.
        if (rule.runCount == 0)
            neverRun.append(rule);
    }
    clearLayout(*m_neverRunList->layout(), ClearedWidgets::DetachAndDeleteLater);
    // With the filter on and two never-run rules, this list shows and the other three parts are
    // hidden; with the filter off, the choice is between the activity list and its empty text.
    m_neverRunList->setVisible(m_neverRunOnly && !neverRun.isEmpty());
    m_everyRuleRan->setVisible(m_neverRunOnly && neverRun.isEmpty());
    if (m_neverRunOnly) {
        for (const RoomRule &rule : neverRun) {
            auto *text = new TWText(sentence(rule, {}, now.personaNames), Tokens::typeCaption,
                                    Tokens::inkSecondary, m_neverRunList);
            text->setWordWrap(true);
            m_neverRunList->layout()->addWidget(text);
        }
    }
    const QList<Activity> entries = scopedActivity();
    m_activityScroll->setVisible(!m_neverRunOnly && !entries.isEmpty());
    m_activityEmpty->setVisible(!m_neverRunOnly && entries.isEmpty());
    clearLayout(*m_activityList->layout(), ClearedWidgets::DetachAndDeleteLater);
    // The activity rows were cleared just above and their scroll area is hidden, so with the
    // filter on there is nothing more to build.
    if (m_neverRunOnly)
        return;
    for (const Activity &entry : entries) {
        auto *row = new QWidget(m_activityList);
        row->setObjectName(QStringLiteral("rules.popover.entry"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        const OutcomeLook look = lookOf(entry.outcome);
        auto *symbol = new TWSymbolView(look.symbol, 10, row);
        symbol->setFixedWidth(14);
        symbol->setColor(look.color);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *headline = new TWText(activityHeadline(entry), Tokens::typeCaption, Tokens::ink, row);
        headline->setObjectName(QStringLiteral("rules.popover.headline"));
        headline->setWordWrap(true);
        texts->addWidget(headline);
        auto *ruleText = new TWText(entry.sentence, Tokens::typeCaption, Tokens::inkTertiary, row);
        ruleText->setWordWrap(true);
        // The rule's sentence is held to two lines: with a line spacing of 15 px the label gets at
        // most 30 px, which keeps long rules from filling the list.
        ruleText->setMaximumHeight(2 * ruleText->fontMetrics().lineSpacing());
        texts->addWidget(ruleText);
        line->addLayout(texts, 1);
        // Only the time of day is shown, converted to local time and written in the default
        // locale's short format.
        auto *at
            = new TWText(QLocale().toString(entry.at.toLocalTime().time(), QLocale::ShortFormat),
                         TypeToken {12, QFont::Normal, true}, Tokens::inkTertiary, row);
        line->addWidget(at, 0, Qt::AlignTop);
        m_activityList->layout()->addWidget(row);
    }
    static_cast<QVBoxLayout *>(m_activityList->layout())->addStretch(1);
    fitScroll(m_activityScroll, m_activityList);
}

// Both Add and Edit come through here. The draft is taken by value, copied into m_draft to mark
// that editing is under way, and then moved into the composer.
void RoomLaneRulesPopover::openDraft(RuleDraft draft)
{
    // A composer that is still open is dismissed first, so there is never more than one in use.
    closeDraft();
    m_draft = draft;
    m_composer = new RoomRuleComposer(std::move(draft), m_binding, m_help, m_content);
    connect(m_composer, &RoomRuleComposer::cancelled, this, [this] {
        closeDraft();
        refresh();
    });
    connect(m_composer, &RoomRuleComposer::saved, this, &RoomLaneRulesPopover::save);
    connect(m_composer, &RoomRuleComposer::deleted, this, &RoomLaneRulesPopover::remove);
    // The composer becomes a further page of the stack, which owns it until closeDraft() schedules
    // its deletion.
    m_content->addWidget(m_composer);
    m_content->setCurrentWidget(m_composer);
    refresh();
    // refresh() returns early while a draft is open and does not reach its own resize, so the
    // popover is fitted to the composer here.
    adjustSize();
}

// Returns the popover to its unedited state, and does nothing harmful when no draft is open. It
// does not choose a page itself, so callers follow it with refresh() or a new composer.
void RoomLaneRulesPopover::closeDraft()
{
    m_draft.reset();
    if (m_composer) {
        m_composer->hide();
        // This often runs inside one of the composer's own signals, so deletion waits for the
        // event loop; deleting it at once would destroy the sender while it is still emitting.
        m_composer->deleteLater();
        m_composer = nullptr;
    }
}

void RoomLaneRulesPopover::save(const RoomRule &rule)
{
    const QList<RoomRule> stored = m_store.rules(m_binding.scope);
    // The id tells an edit from a new rule: one already in the store is replaced, an unknown one
    // is appended. A rule removed from the store while it was being edited is therefore added
    // again on save.
    const bool known = std::any_of(stored.begin(), stored.end(),
                                   [&rule](const RoomRule &r) { return r.id == rule.id; });
    // The draft is closed before the store is written, since a refresh set off by the store's
    // signal would otherwise stop at m_draft.
    closeDraft();
    if (known)
        m_store.replace(rule, m_binding.scope);
    else
        m_store.append(rule, m_binding.scope);
    refresh();
}

void RoomLaneRulesPopover::remove(const QString &ruleID)
{
    // The same order as in save(): with the draft gone, the store's change can reach the rules
    // page.
    closeDraft();
    m_store.remove(ruleID, m_binding.scope);
    refresh();
}

void RoomLaneRulesPopover::showBelow(QWidget *anchor)
{
    // The size is settled before placement, so the position is worked out for the popover as it
    // will appear.
    adjustSize();
    WindowPlacement::placePopover(this, anchor, 4, WindowPlacement::Side::BelowLeading);
    show();
}

void RoomLaneRulesPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::surface.resolve(this));
    // The half-pixel inset keeps the whole 1 px outline inside the widget; drawn on the edge
    // itself, half of it would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
}

void RoomLaneRulesPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Emitted on any hide, whether the user pressed outside or the owner called close(), so a
    // listener has to check which side began it.
    Q_EMIT closed();
}
