/*
 * Takes one room rule through three steps: the moment it reacts to, the verb it performs, then an
 * editor with a live preview. The choices live in one RuleDraft, m_draft; the handlers write to it
 * and call refresh(), which works out the step from what is set and updates that page and the
 * confirm button. The pages are built once in the constructor, while drop-down menus are filled as
 * they open and verb rows when the moment changes. Nothing is stored here: the outcome leaves
 * through the saved, deleted and cancelled signals, and saved carries only a rule that passed
 * runnableRule().
 */
#include "ui/rooms/lane_rules/room_rule_composer.h"

#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/board/room_board_rule_wording.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace RoomBoardRules;
using Verb = RuleAction::Verb;

namespace {

constexpr TypeToken typeLabel {11, QFont::Medium};

// A borderless button that opens its menu.
QToolButton *menuButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // setMenu() does not take ownership, so the button is also made the menu's parent and the two
    // are destroyed together. The menu starts empty; whoever creates the button must connect
    // aboutToShow to fillMenus(), or it opens with nothing in it.
    button->setMenu(new QMenu(button));
    return button;
}

QLineEdit *promptedField(const QString &prompt, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(prompt);
    QFont font = field->font();
    font.setPointSizeF(Tokens::typeCallout.size);
    field->setFont(font);
    return field;
}

// A whole-width choice: a title line (with an optional tag) and a subtitle under it.
QPushButton *choiceRow(const QString &title, const QString &subtitle, bool canStop, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only labels laid out on top of it, so assistive tools get
    // the title from here.
    row->setAccessibleName(title);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(8, 5, 8, 5);
    column->setSpacing(1);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *titleText = new TWText(title, Tokens::typeCallout, Tokens::ink, row);
    // Set on the title, the tag and the subtitle alike, so the mouse reaches the button beneath
    // and the row acts as one target.
    titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(titleText);
    if (canStop) {
        auto *tag = new TWText(QStringLiteral("CAN STOP IT"), TypeToken {8, QFont::DemiBold},
                               Tokens::warning, row);
        tag->setObjectName(QStringLiteral("rules.composer.canStopTag"));
        tag->setContentsMargins(4, 1, 4, 1);
        tag->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(tag);
    }
    line->addStretch(1);
    column->addLayout(line);
    auto *sub = new TWText(subtitle, Tokens::typeCaption, Tokens::inkTertiary, row);
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    sub->setWordWrap(true);
    column->addWidget(sub);
    // QPushButton sizes itself from its text and icon and ignores a layout placed on it. This row
    // has neither, so without a minimum taken from the layout the Fixed height policy below would
    // squash the two lines of text.
    row->setMinimumHeight(column->sizeHint().height());
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

// Plain-text menu items (names come from the person and the persona library).
QAction *addItem(QMenu *menu, const QString &text)
{
    // Qt reads a single & in an action's text as the mark of a shortcut letter, so the text is
    // passed through literalButtonText() first.
    return menu->addAction(literalButtonText(text));
}

} // namespace

RoomRuleComposer::RoomRuleComposer(RuleDraft draft, RoomRulesBinding binding, HelpLinks &help,
                                   QWidget *parent)
    : QWidget(parent)
    , m_draft(std::move(draft))
    , m_binding(std::move(binding))
    , m_help(help)
{
    setObjectName(QStringLiteral("rules.composer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_steps = new QStackedWidget(this);
    // refresh() uses int(Step) as the index into this stack, so the pages must be added in the
    // order of Step's values: moment, verb, editor.
    m_steps->addWidget(buildMomentStep());
    m_steps->addWidget(buildVerbStep());
    m_steps->addWidget(buildEditor());
    column->addWidget(m_steps);
    column->addStretch(1);
    column->addWidget(buildButtons());
    // Both calls dereference widgets made by the build methods, such as m_preview, m_addCondition
    // and m_confirm, so they must stay after the last of them. refresh() then opens the right
    // page: a draft that already has a moment and a verb starts in the editor.
    applyColors();
    refresh();
}

// --- The lists the composer offers ---

QList<Verb> RoomRuleComposer::verbs(RuleMoment moment)
{
    // A rule that runs before a change can only refuse it. chooseMoment() relies on this and fills
    // in Stop without asking.
    if (isBeforeMoment(moment))
        return {Verb::Stop};
    // A finished board is not a single card, so the two verbs that act on the card itself,
    // DispatchAgent and MoveCard, are left out.
    if (moment == RuleMoment::OnBoardComplete)
        return {Verb::PostInChat, Verb::AskAgent, Verb::CreateFollowUp};
    return {Verb::PostInChat, Verb::DispatchAgent, Verb::AskAgent, Verb::CreateFollowUp,
            Verb::MoveCard};
}

QString RoomRuleComposer::verbTitle(Verb verb)
{
    switch (verb) {
    case Verb::PostInChat:
        return QStringLiteral("Post in the room's chat");
    case Verb::DispatchAgent:
        return QStringLiteral("Offer it to an agent");
    case Verb::AskAgent:
        return QStringLiteral("Ask an agent to do something");
    case Verb::CreateFollowUp:
        return QStringLiteral("Create a follow-up card");
    case Verb::MoveCard:
        return QStringLiteral("Move the card");
    case Verb::Stop:
        return QStringLiteral("Stop, with a reason");
    }
    // Reached only by a value outside the enum. With no default case, compilers that check
    // switches over enums can point out a verb that was added without a title.
    return {};
}

QString RoomRuleComposer::verbSubtitle(Verb verb)
{
    switch (verb) {
    case Verb::PostInChat:
        return QStringLiteral("A line everyone sees, in this room");
    case Verb::DispatchAgent:
        return QStringLiteral("Hands the card over and dispatches them to start");
    case Verb::AskAgent:
        return QStringLiteral("A message to one agent — no card attached");
    case Verb::CreateFollowUp:
        return QStringLiteral("A second card, filed in To Do");
    case Verb::MoveCard:
        return QStringLiteral("Only lanes the board would accept by hand");
    case Verb::Stop:
        return QStringLiteral("Refuse the change and say why");
    }
    return {};
}

// Menu wording, with a literal N where the number goes. Once a kind is chosen, the filter button
// shows filterPhrase() with the real value instead.
QString RoomRuleComposer::filterMenuTitle(RuleFilter::Kind kind)
{
    switch (kind) {
    case RuleFilter::Kind::TitleShorterThan:
        return QStringLiteral("its title is under N characters");
    case RuleFilter::Kind::TitleAtLeast:
        return QStringLiteral("its title is at least N characters");
    case RuleFilter::Kind::TitleContains:
        return QStringLiteral("its title mentions…");
    case RuleFilter::Kind::HasWorkProduct:
        return QStringLiteral("it has a file");
    case RuleFilter::Kind::IsUnassigned:
        return QStringLiteral("nobody is on it");
    case RuleFilter::Kind::SomeoneIsWorkingIt:
        return QStringLiteral("someone is working it");
    }
    return {};
}

const QList<qint64> &RoomRuleComposer::staleDurations()
{
    // In seconds: 5, 10 and 30 minutes, and one hour. The static list lives as long as the
    // program, so handing out a reference to it is fine.
    static const QList<qint64> durations {300, 600, 1800, 3600};
    return durations;
}

// Feeds both the first step's rows and the editor's moment menu, so the two offer the same
// choices. A board rule has just one moment.
QList<RuleMoment> RoomRuleComposer::scopeMoments() const
{
    if (m_draft.scope.kind == Scope::Kind::Board)
        return {RuleMoment::OnBoardComplete};
    return moments(m_draft.scope.lane);
}

bool RoomRuleComposer::isBefore() const
{
    return m_draft.moment && isBeforeMoment(*m_draft.moment);
}

// The step is never stored, only derived from the draft, so clearing a field is enough to go back.
// With a moment but no verb it is Verb; resetting the verb from the editor therefore returns the
// person to the verb page.
RoomRuleComposer::Step RoomRuleComposer::step() const
{
    if (!m_draft.moment)
        return Step::Moment;
    if (!m_draft.verb)
        return Step::Verb;
    return Step::Editor;
}

// The single test for a finished rule: the draft must convert to a rule and that rule must pass
// isRunnable(). The confirm button's state and save() both use it, so they cannot disagree.
std::optional<RoomRule> RoomRuleComposer::runnableRule() const
{
    std::optional<RoomRule> rule = m_draft.toRule();
    if (rule && isRunnable(*rule))
        return rule;
    return std::nullopt;
}

QString RoomRuleComposer::agentLabel() const
{
    if (!m_draft.agent)
        return QStringLiteral("…");
    switch (m_draft.agent->kind) {
    case RuleAgentRef::Kind::AnyFree:
        return QStringLiteral("whoever's free");
    case RuleAgentRef::Kind::Coordinator:
        return QStringLiteral("the room's coordinator");
    case RuleAgentRef::Kind::Claimant:
        return QStringLiteral("whoever's holding it");
    case RuleAgentRef::Kind::Persona: {
        const QString name = m_binding.context().personaNames.value(m_draft.agent->personaKey);
        // value() gives an empty string for a key it does not hold, so a persona missing from the
        // current names is shown by its key rather than as a blank button.
        return name.isEmpty() ? m_draft.agent->personaKey : name;
    }
    }
    return {};
}

// --- Building ---

QWidget *RoomRuleComposer::buildMomentStep()
{
    // Created without a parent, because adding it to m_steps gives it one. The rows are built once
    // from the draft's scope, which this class does not change afterwards.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool board = m_draft.scope.kind == Scope::Kind::Board;
    column->addWidget(new TWText(board ? QStringLiteral("What should this board react to?")
                                       : QStringLiteral("What should this lane react to?"),
                                 Tokens::typeCallout, Tokens::inkSecondary, page));
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const RuleMoment moment : scopeMoments()) {
        // The last flag adds the CAN STOP IT tag to moments that run before a change, the same
        // ones for which chooseMoment() picks Stop.
        QPushButton *row = choiceRow(momentTitle(moment, m_draft.scope.lane),
                                     momentExplanation(moment), isBeforeMoment(moment), list);
        row->setObjectName(QStringLiteral("rules.composer.moment.") + rawValue(moment));
        connect(row, &QPushButton::clicked, this, [this, moment] { chooseMoment(moment); });
        rows->addWidget(row);
        m_momentRows.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return page;
}

QWidget *RoomRuleComposer::buildVerbStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_verbHeader = new TWText(QString(), Tokens::typeCallout, Tokens::ink, page);
    m_verbHeader->setObjectName(QStringLiteral("rules.composer.verbHeader"));
    column->addWidget(m_verbHeader);
    column->addWidget(
        new TWText(QStringLiteral("Then…"), Tokens::typeCallout, Tokens::inkSecondary, page));
    // The verb rows get a layout of their own so that rebuildVerbRows() can replace them without
    // disturbing the header above or the stretch below. It stays empty until a moment is chosen.
    m_verbRowsLayout = new QVBoxLayout;
    m_verbRowsLayout->setSpacing(0);
    column->addLayout(m_verbRowsLayout);
    column->addStretch(1);
    return page;
}

// Creates the controls for every verb at once; refresh() then shows only those the current verb
// and moment need. Hidden fields keep their text, and the draft keeps its values, when the person
// switches verbs.
QWidget *RoomRuleComposer::buildEditor()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *momentRow = new QHBoxLayout;
    momentRow->setSpacing(8);
    m_momentButton = menuButton(page, QStringLiteral("rules.composer.momentMenu"));
    momentRow->addWidget(m_momentButton);
    m_durationButton = menuButton(page, QStringLiteral("rules.composer.durationMenu"));
    momentRow->addWidget(m_durationButton);
    momentRow->addStretch(1);
    column->addLayout(momentRow);

    column->addWidget(buildVerbRow());
    column->addWidget(buildConditionRow());

    m_wordsRow = new QWidget(page);
    auto *words = new QVBoxLayout(m_wordsRow);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(4);
    words->addWidget(new TWText(QStringLiteral("What the person sees · required"), typeLabel,
                                Tokens::inkTertiary, m_wordsRow));
    m_wordsField = promptedField(m_draft.scope.kind == Scope::Kind::Board
                                     ? QStringLiteral("Attach what this board produced before "
                                                      "calling it done.")
                                     : QStringLiteral("Attach what this card produced before "
                                                      "closing it."),
                                 m_wordsRow);
    m_wordsField->setObjectName(QStringLiteral("rules.composer.words"));
    m_wordsField->setText(m_draft.words);
    // textEdited fires only for the person's typing, not for setText() or clear(). The fields can
    // therefore be filled or emptied from code without writing to the draft or running refresh()
    // again.
    connect(m_wordsField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.words = text;
        refresh();
    });
    words->addWidget(m_wordsField);
    column->addWidget(m_wordsRow);

    column->addWidget(buildPreview());
    column->addStretch(1);

    connect(m_momentButton->menu(), &QMenu::aboutToShow, this, &RoomRuleComposer::fillMenus);
    connect(m_durationButton->menu(), &QMenu::aboutToShow, this, &RoomRuleComposer::fillMenus);
    return page;
}

QWidget *RoomRuleComposer::buildVerbRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_verbButton = menuButton(row, QStringLiteral("rules.composer.verbMenu"));
    line->addWidget(m_verbButton);
    m_agentButton = menuButton(row, QStringLiteral("rules.composer.agentMenu"));
    line->addWidget(m_agentButton);
    // One field and one draft value, m_draft.text, serve the three verbs that take text. A line
    // typed for PostInChat is still there after switching to AskAgent; only the prompt changes.
    m_textField = promptedField(QString(), row);
    m_textField->setObjectName(QStringLiteral("rules.composer.text"));
    m_textField->setText(m_draft.text);
    connect(m_textField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.text = text;
        refresh();
    });
    line->addWidget(m_textField, 1);
    m_laneButton = menuButton(row, QStringLiteral("rules.composer.laneMenu"));
    line->addWidget(m_laneButton);
    line->addStretch(0);
    for (QToolButton *button : {m_verbButton, m_agentButton, m_laneButton})
        connect(button->menu(), &QMenu::aboutToShow, this, &RoomRuleComposer::fillMenus);
    return row;
}

// Holds two alternatives, the button that adds a condition and the row that edits it. refresh()
// shows one or the other, depending on whether the draft has a filter, so a rule has at most one
// condition here.
QWidget *RoomRuleComposer::buildConditionRow()
{
    auto *holder = new QWidget;
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    m_addCondition = new QPushButton(holder);
    m_addCondition->setObjectName(QStringLiteral("rules.composer.addCondition"));
    m_addCondition->setFlat(true);
    m_addCondition->setCursor(Qt::PointingHandCursor);
    connect(m_addCondition, &QPushButton::clicked, this, [this] {
        const bool offers = m_draft.moment != RuleMoment::OnBoardComplete;
        m_draft.filter = RuleFilter {offers ? RuleFilter::Kind::TitleShorterThan
                                            : RuleFilter::Kind::IsUnassigned,
                                     QString()};
        // The new filter starts with an empty value, so text left over from a condition removed
        // earlier must go too, or the field would show something the draft does not hold.
        m_filterValue->clear();
        refresh();
    });
    stack->addWidget(m_addCondition, 0, Qt::AlignLeft);

    m_conditionRow = new QWidget(holder);
    auto *line = new QHBoxLayout(m_conditionRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_conditionLead
        = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_conditionRow);
    line->addWidget(m_conditionLead);
    m_filterButton = menuButton(m_conditionRow, QStringLiteral("rules.composer.filterMenu"));
    connect(m_filterButton->menu(), &QMenu::aboutToShow, this, &RoomRuleComposer::fillMenus);
    line->addWidget(m_filterButton);
    m_filterValue = promptedField(QString(), m_conditionRow);
    m_filterValue->setObjectName(QStringLiteral("rules.composer.filterValue"));
    m_filterValue->setFixedWidth(120);
    connect(m_filterValue, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The filter is optional and Remove resets it, so it is checked before its value is
        // written.
        if (!m_draft.filter)
            return;
        m_draft.filter->value = text;
        refresh();
    });
    line->addWidget(m_filterValue);
    auto *remove = new QPushButton(QStringLiteral("Remove"), m_conditionRow);
    remove->setObjectName(QStringLiteral("rules.composer.removeCondition"));
    remove->setFlat(true);
    connect(remove, &QPushButton::clicked, this, [this] {
        m_draft.filter.reset();
        refresh();
    });
    line->addWidget(remove);
    line->addStretch(1);
    stack->addWidget(m_conditionRow);
    return holder;
}

QWidget *RoomRuleComposer::buildPreview()
{
    m_preview = new QFrame;
    m_preview->setObjectName(QStringLiteral("rules.composer.preview"));
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    column->addWidget(
        new TWText(QStringLiteral("Preview"), typeLabel, Tokens::inkTertiary, m_preview));
    m_sentence = new TWText(QString(), Tokens::typeCallout, Tokens::ink, m_preview);
    m_sentence->setObjectName(QStringLiteral("rules.composer.sentence"));
    m_sentence->setWordWrap(true);
    column->addWidget(m_sentence);
    m_refusal = new RoomRuleRefusalPanel(m_help, m_preview);
    m_refusal->setObjectName(QStringLiteral("rules.composer.refusal"));
    column->addWidget(m_refusal);
    return m_preview;
}

QWidget *RoomRuleComposer::buildButtons()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_delete = new QPushButton(QStringLiteral("Delete"), row);
    m_delete->setObjectName(QStringLiteral("rules.composer.delete"));
    // Read once, when the buttons are built: a new rule has nothing to delete, and its confirm
    // button says Add rule instead of Save.
    m_delete->setVisible(m_draft.isExisting);
    connect(m_delete, &QPushButton::clicked, this, [this] { Q_EMIT deleted(m_draft.id); });
    line->addWidget(m_delete);
    line->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), row);
    m_cancel->setObjectName(QStringLiteral("rules.composer.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &RoomRuleComposer::cancelled);
    line->addWidget(m_cancel);
    m_confirm = new QPushButton(
        m_draft.isExisting ? QStringLiteral("Save") : QStringLiteral("Add rule"), row);
    m_confirm->setObjectName(QStringLiteral("rules.composer.confirm"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &RoomRuleComposer::save);
    line->addWidget(m_confirm);
    return row;
}

// --- Choosing ---

void RoomRuleComposer::chooseMoment(RuleMoment moment)
{
    // Keeps the verb in step with the moment. Picking a before moment sets Stop, so the verb page
    // is skipped and the editor opens at once. Going from there to an after moment clears Stop,
    // which that moment does not offer, and the verb page comes up. Between two after moments the
    // chosen verb stays.
    m_draft.moment = moment;
    if (isBeforeMoment(moment))
        m_draft.verb = Verb::Stop;
    else if (m_draft.verb == Verb::Stop)
        m_draft.verb.reset();
    refresh();
}

void RoomRuleComposer::save()
{
    // Checked again here although the button is disabled for an unfinished rule, so a saved signal
    // always carries a runnable one.
    if (const std::optional<RoomRule> rule = runnableRule())
        Q_EMIT saved(*rule);
}

void RoomRuleComposer::fillMenus()
{
    // One slot serves all the menus and tells them apart by sender(), which is set only while a
    // signal is being delivered. Called directly, it finds no menu and does nothing.
    auto *menu = qobject_cast<QMenu *>(sender());
    if (!menu)
        return;
    // Refilled on each opening, so agent names and offline marks are as current as the binding's
    // context. clear() also deletes the old actions the menu owns, and their connections with
    // them; without it the items would pile up.
    menu->clear();
    if (menu == m_momentButton->menu()) {
        for (const RuleMoment moment : scopeMoments()) {
            connect(addItem(menu, momentTitle(moment, m_draft.scope.lane)), &QAction::triggered,
                    this, [this, moment] { chooseMoment(moment); });
        }
    } else if (menu == m_durationButton->menu()) {
        for (const qint64 seconds : staleDurations()) {
            connect(addItem(menu, durationText(seconds)), &QAction::triggered, this,
                    [this, seconds] {
                        m_draft.durationSeconds = seconds;
                        refresh();
                    });
        }
    } else if (menu == m_verbButton->menu() && m_draft.moment) {
        for (const Verb verb : verbs(*m_draft.moment)) {
            connect(addItem(menu, verbTitle(verb)), &QAction::triggered, this, [this, verb] {
                m_draft.verb = verb;
                refresh();
            });
        }
    } else if (menu == m_agentButton->menu()) {
        // Builds the handler for one agent. The inner lambda copies the agent, because it runs
        // long after fillMenus() and its locals are gone.
        auto choose = [this](RuleAgentRef agent) {
            return [this, agent] {
                m_draft.agent = agent;
                refresh();
            };
        };
        connect(addItem(menu, QStringLiteral("whoever's free")), &QAction::triggered, this,
                choose(RuleAgentRef::anyFree()));
        connect(addItem(menu, QStringLiteral("the room's coordinator")), &QAction::triggered, this,
                choose(RuleAgentRef::coordinator()));
        // When the whole board completes there is no one card, so nobody is holding it and that
        // choice is left out. AskAgent is the only verb offered at that moment that takes an
        // agent.
        const bool holderless
            = m_draft.verb == Verb::AskAgent && m_draft.moment == RuleMoment::OnBoardComplete;
        if (!holderless)
            connect(addItem(menu, QStringLiteral("whoever's holding it")), &QAction::triggered,
                    this, choose(RuleAgentRef::claimant()));
        // The room's own agents only: a rule never hands cards to one that never runs here.
        const QList<RoomBoardRules::OfferedAgent> agents
            = offeredAgents(m_binding.context(), m_binding.personas);
        if (!agents.isEmpty())
            menu->addSeparator();
        for (const RoomBoardRules::OfferedAgent &agent : agents) {
            // An offline agent is marked but can still be chosen; the rule stores its persona key,
            // not the label with the suffix.
            connect(
                addItem(menu,
                        agent.offline ? agent.label + QStringLiteral(" · offline") : agent.label),
                &QAction::triggered, this, choose(RuleAgentRef::persona(agent.personaKey)));
        }
    } else if (menu == m_laneButton->menu()) {
        const QString lane
            = m_draft.scope.kind == Scope::Kind::Board ? QString() : m_draft.scope.lane;
        for (const QString &target : moveTargets(lane)) {
            connect(addItem(menu, laneTitle(target)), &QAction::triggered, this, [this, target] {
                m_draft.targetLane = target;
                refresh();
            });
        }
    } else if (menu == m_filterButton->menu() && m_draft.moment != RuleMoment::OnBoardComplete) {
        for (const RuleFilter::Kind kind : RuleFilter::allKinds()) {
            connect(addItem(menu, filterMenuTitle(kind)), &QAction::triggered, this, [this, kind] {
                // A new kind starts with an empty value, because the old one may mean something
                // else: a 20 typed as a title length would otherwise become text to look for under
                // TitleContains.
                m_draft.filter = RuleFilter {kind, QString()};
                m_filterValue->clear();
                refresh();
            });
        }
    }
}

// --- Showing ---

void RoomRuleComposer::rebuildVerbRows()
{
    // refresh() runs after every change, but the rows depend only on the moment, so they are kept
    // while it stays the same.
    if (m_verbRowsMoment == m_draft.moment)
        return;
    m_verbRowsMoment = m_draft.moment;
    // Deletes at once, which is only sound because a row never gets here from its own click: the
    // click sets the verb, the step becomes Editor, and refresh() skips this method. Keep that
    // order if a row's handler changes.
    qDeleteAll(m_verbRows);
    m_verbRows.clear();
    if (!m_draft.moment)
        return;
    for (const Verb verb : verbs(*m_draft.moment)) {
        QPushButton *row = choiceRow(verbTitle(verb), verbSubtitle(verb), false, this);
        row->setObjectName(QStringLiteral("rules.composer.verb.") + rawValue(verb));
        connect(row, &QPushButton::clicked, this, [this, verb] {
            m_draft.verb = verb;
            refresh();
        });
        m_verbRowsLayout->addWidget(row);
        m_verbRows.append(row);
    }
}

// Brings the widgets in line with the draft and never writes to the draft itself. Call it after
// any change to m_draft. Only the page being shown is updated, since the other pages' values may
// not be set yet.
void RoomRuleComposer::refresh()
{
    const Step current = step();
    m_steps->setCurrentIndex(int(current));
    const QString lane = m_draft.scope.lane;
    if (current == Step::Verb) {
        m_verbHeader->setText(momentTitle(*m_draft.moment, lane) + QStringLiteral(", …"));
        rebuildVerbRows();
    }
    const bool before = isBefore();
    if (current == Step::Editor) {
        // The Editor step guarantees that both the moment and the verb are set, so they can be
        // dereferenced in this block.
        const Verb verb = *m_draft.verb;
        m_momentButton->setText(literalButtonText(momentTitle(*m_draft.moment, lane)));
        m_durationButton->setVisible(m_draft.moment == RuleMoment::OnLaneStale);
        m_durationButton->setText(durationText(m_draft.durationSeconds));
        m_verbButton->setText(verbTitle(verb));
        m_agentButton->setVisible(verb == Verb::DispatchAgent || verb == Verb::AskAgent);
        m_agentButton->setText(literalButtonText(agentLabel()));
        const bool typed
            = verb == Verb::PostInChat || verb == Verb::AskAgent || verb == Verb::CreateFollowUp;
        m_textField->setVisible(typed);
        m_textField->setPlaceholderText(
            verb == Verb::PostInChat     ? QStringLiteral("What to say in the room")
                : verb == Verb::AskAgent ? QStringLiteral("What to ask them to do")
                                         : QStringLiteral("The follow-up card's title"));
        m_laneButton->setVisible(verb == Verb::MoveCard);
        m_laneButton->setText(m_draft.targetLane.isEmpty() ? QStringLiteral("which lane?")
                                                           : laneTitle(m_draft.targetLane));

        m_addCondition->setVisible(!m_draft.filter);
        // For a before rule the condition is what lets the change through, so it reads as a
        // requirement and then as "unless it". For the other rules it narrows when the rule acts,
        // hence "only if it".
        m_addCondition->setText(before ? QStringLiteral("＋ require something…")
                                       : QStringLiteral("＋ only if…"));
        m_conditionRow->setVisible(bool(m_draft.filter));
        if (m_draft.filter) {
            m_conditionLead->setText(before ? QStringLiteral("unless it")
                                            : QStringLiteral("only if it"));
            m_filterButton->setText(
                literalButtonText(filterPhrase(m_draft.filter->kind, m_draft.filter->value)));
            m_filterValue->setVisible(RuleFilter::takesValue(m_draft.filter->kind));
            m_filterValue->setPlaceholderText(m_draft.filter->kind
                                                      == RuleFilter::Kind::TitleShorterThan
                                                  ? QStringLiteral("characters")
                                                  : QStringLiteral("text"));
        }
        m_wordsRow->setVisible(verb == Verb::Stop);

        // The preview needs a rule as soon as the moment and verb are set, even with the agent or
        // text still missing. So it uses toRule() directly and not runnableRule(), which turns
        // unfinished rules away.
        const std::optional<RoomRule> rule = m_draft.toRule();
        m_sentence->setText(sentence(*rule, {}, m_binding.context().personaNames));
        const QString words = m_draft.words;
        // remove() edits in place, so it works on a copy and the panel gets the words exactly as
        // typed. A field holding only spaces and tabs comes out empty here, and the sample refusal
        // stays hidden.
        const bool refuses
            = verb == Verb::Stop && !QString(words).remove(QLatin1Char('\t')).trimmed().isEmpty();
        m_refusal->setVisible(refuses);
        if (refuses)
            m_refusal->setRefusal(QStringLiteral("Can't make that change."), words, std::nullopt);
    }
    // Outside the editor block on purpose: the buttons sit below the stack and are visible in
    // every step, so the state must also be right after falling back to an earlier one.
    m_confirm->setEnabled(runnableRule().has_value());
}

void RoomRuleComposer::applyColors()
{
    const QColor raised = Tokens::cardRaised.resolve(this);
    // The object name contains dots, which a style sheet would read as class selectors, so they
    // are escaped. Selecting by name also keeps the background off the labels inside the frame.
    m_preview->setStyleSheet(QStringLiteral("#rules\\.composer\\.preview { background: %1; "
                                            "border-radius: 8px; }")
                                 .arg(raised.name()));
    const QString small = QStringLiteral("QPushButton { color: %1; border: none; text-align: left;"
                                         " font-size: 12px; padding: 0; }");
    m_addCondition->setStyleSheet(small.arg(Tokens::inkSecondary.resolve(this).name()));
    // This button has no member, so it is found by the object name given in buildConditionRow();
    // the two strings must match.
    if (auto *remove = findChild<QPushButton *>(QStringLiteral("rules.composer.removeCondition")))
        remove->setStyleSheet(small.arg(Tokens::inkTertiary.resolve(this).name()));
    const QColor accent = Tokens::accent.resolve(this);
    m_confirm->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    // A style sheet takes over the label's colour, so the tag names its own.
    const QColor warning = Tokens::warning.resolve(this);
    // The tags exist only on moment rows, which are built before the constructor calls this. Verb
    // rows are rebuilt later but never carry a tag, so they need no new pass. HexArgb keeps the
    // border colour's alpha, which a plain name() would drop.
    for (TWText *tag : findChildren<TWText *>(QStringLiteral("rules.composer.canStopTag")))
        tag->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %2; border-radius: 3px;")
                               .arg(warning.name(), withAlpha(warning, 0.5).name(QColor::HexArgb)));
}

// The style sheets hold colours as fixed text, resolved when they were set, so they do not follow
// a switch between light and dark. They are written again whenever the palette changes.
void RoomRuleComposer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}
