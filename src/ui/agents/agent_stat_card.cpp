/*
 * Builds a card of widgets once, then keeps it current by working out one value model and writing
 * it into those widgets. The constructor makes the header, the stats with their overlay, the
 * practices and the fitness matrix, and only then runs the first refresh, which writes to them
 * all. Registry signals, a changed roster row, a palette change and the end of the first corpus
 * load come back to that same refresh. The veil and the practice rows remember what they last
 * showed, so a refresh that changes neither leaves them alone. Button presses read the state
 * afresh and call the caller's actions, dismissal last.
 */
#include "ui/agents/agent_stat_card.h"

#include "agents/agent_attention_registry.h"
#include "diagnostics/defect_corpus.h"
#include "discussion/sender_avatar_style.h"
#include "foundation/agent_id.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/defect_fitness_matrix.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/usage/context_fuel_gauge.h"
#include "usage/agent_usage_registry.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A thin line in the hairline colour, painted so it follows the scheme.
class StatCardRule final : public QWidget
{
public:
    StatCardRule(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    // The colour is resolved at each paint, so a scheme change needs only a repaint and no stored
    // colour can go stale.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// A plain QWidget draws its palette's Window colour only with autoFillBackground on, so both
// settings are needed. The colour is a resolved value and must be set again when the scheme
// changes.
void fillWith(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// A stats cell: an optional symbol, the value, an optional caption under it.
QWidget *statCell(QWidget *parent, TWSymbolView *symbol, TWText *value, TWText *caption)
{
    auto *box = new QWidget(parent);
    auto *lines = new QVBoxLayout(box);
    lines->setSpacing(2);
    lines->setAlignment(Qt::AlignHCenter);
    if (symbol) {
        // The symbol and texts may come in without a parent; the box takes them over here, and Qt
        // then deletes them along with it.
        symbol->setParent(box);
        symbol->setColor(Tokens::inkSecondary);
        lines->addWidget(symbol, 0, Qt::AlignHCenter);
    }
    value->setParent(box);
    value->setAlignment(Qt::AlignHCenter);
    lines->addWidget(value);
    if (caption) {
        caption->setParent(box);
        caption->setAlignment(Qt::AlignHCenter);
        lines->addWidget(caption);
    }
    return box;
}

// Raises the first letter of each word and lowers the rest: "code REVIEW" becomes "Code Review".
// Splitting keeps the empty pieces between doubled spaces, so joining gives back the same spacing,
// and an empty piece stays empty.
QString capitalisedWords(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace

// Members are initialised in the order the header declares them, so m_services is ready when
// m_dialog takes the dialog centre from it. The parameter itself has been moved from by then and
// must not be read.
AgentStatCard::AgentStatCard(DiscussionAgent agent, Actions actions, APIClient &api,
                             std::optional<QString> workspaceId, Services services, QWidget *parent)
    : QWidget(parent)
    , m_agent(std::move(agent))
    , m_actions(std::move(actions))
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_services(std::move(services))
    , m_dialog(new TWDialogRequester(m_services.dialogs, this))
{
    setObjectName(QStringLiteral("agentStats"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    // No top or side margin, so the coloured strip runs the full width at the top edge; each
    // section below brings its own side insets.
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(12);
    m_strip = new QWidget(this);
    m_strip->setFixedHeight(4);
    column->addWidget(m_strip);
    column->addWidget(buildHeader());
    m_divider = new StatCardRule(Qt::Horizontal, this);
    column->addWidget(m_divider);
    column->addWidget(buildStats());
    // What worked for the agent, when the corpus knows: rows made again when the list changes.
    m_practices = new QWidget(this);
    auto *section = new QVBoxLayout(m_practices);
    section->setContentsMargins(14, 0, 14, 0);
    section->addWidget(new TWText(QStringLiteral("What worked"), Tokens::typeCaption,
                                  Tokens::inkSecondary, m_practices));
    m_practiceRows = new QVBoxLayout;
    section->addLayout(m_practiceRows);
    column->addWidget(m_practices);
    m_fitnessSection = new QWidget(this);
    m_fitnessSection->setObjectName(QStringLiteral("agentStats.fitness"));
    auto *fitness = new QVBoxLayout(m_fitnessSection);
    fitness->setContentsMargins(0, 0, 0, 0);
    fitness->setSpacing(12);
    // The rule lies inside the fitness section, so hiding the section when there are no cells
    // takes its divider away too.
    fitness->addWidget(new StatCardRule(Qt::Horizontal, m_fitnessSection));
    m_fitness = new DefectFitnessMatrix(m_fitnessSection);
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(14, 0, 14, 0);
    inset->addWidget(m_fitness);
    fitness->addLayout(inset);
    m_fitnessSection->setVisible(false);
    column->addWidget(m_fitnessSection);

    // However the dialog ends, its spec becomes empty and the flag falls with it, so
    // confirmViewTerminal() does not stay true after a cancel.
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_dialog->spec())
            m_confirmViewTerminal = false;
    });
    // These buttons are made in buildHeader and buildStats, so the connections have to come after
    // both calls.
    connect(m_power, &QPushButton::clicked, this, &AgentStatCard::togglePower);
    connect(m_console, &QPushButton::clicked, this, &AgentStatCard::openConsole);
    connect(m_start, &QPushButton::clicked, this, [this] {
        m_actions.onWake();
        m_actions.onDismiss();
    });
    // Both registries report a change without this card looking at which agent it was for; refresh
    // simply reads its own agent's values again.
    connect(&m_services.pauses, &AgentPauseRegistry::changed, this, &AgentStatCard::refresh);
    connect(&m_services.usage, &AgentUsageRegistry::changed, this, &AgentStatCard::refresh);
    // The first refresh fills the texts left empty while building and places the veil without
    // easing, so the card does not open in a half-set state.
    refresh();
}

AgentStatCard::~AgentStatCard() = default;

// Makes the header with empty texts and a neutral tone; refreshHeader fills them in. The dot and
// avatar share a fixed box so that the dot can be placed by coordinates, outside any layout.
QWidget *AgentStatCard::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(10);
    auto *avatarBox = new QWidget(header);
    avatarBox->setFixedSize(52, 52);
    m_avatar = new AgentAvatar(m_agent.agentId, m_agent.displayName, m_agent.avatarColor, 52,
                               m_agent.isOnline(), std::nullopt, avatarBox);
    // The avatar's presence dot: the tone's colour ringed in the card's surface.
    m_dot = new TWDot(14, statusColor(TWStatus::Neutral), avatarBox);
    m_dot->setRing(Tokens::card, 2.5);
    // Bottom right corner of the avatar: 52 - 14 = 38, so a dot 14 wide starting at 38 ends at the
    // box's edge at 52.
    m_dot->move(52 - 14, 52 - 14);
    row->addWidget(avatarBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_name = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, header);
    m_name->setElided(true);
    texts->addWidget(m_name);
    m_subtitle = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, header);
    m_subtitle->setElided(true);
    texts->addWidget(m_subtitle);
    m_pill = new TWStatusPill(QString(), TWStatus::Neutral, header);
    texts->addWidget(m_pill, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    m_power = new QPushButton(header);
    m_power->setObjectName(QStringLiteral("agentStats.power"));
    m_power->setFlat(true);
    m_power->setFixedSize(28, 28);
    m_power->setIconSize(QSize(16, 16));
    row->addWidget(m_power, 0, Qt::AlignTop);
    return header;
}

// Makes the stats area and its overlay as siblings in one holder. They must not be nested: the
// blur is an effect on m_stats and would also blur the start button if the overlay were its child.
QWidget *AgentStatCard::buildStats()
{
    // The stats and, over them while the agent is offline, the overlay: one cell of a grid.
    auto *holder = new QWidget(this);
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    m_stats = new QWidget(holder);
    auto *stats = new QVBoxLayout(m_stats);
    stats->setContentsMargins(14, 0, 14, 0);
    stats->setSpacing(12);
    auto *cells = new QHBoxLayout;
    // Made without a parent on purpose of the cell: statCell reparents the symbol and the word
    // into its own box.
    m_localitySymbol = new TWSymbolView(QStringLiteral("cloud"), 16);
    m_localityWord = new TWText(QString(), Tokens::typeCallout, Tokens::ink);
    m_localityCell = statCell(m_stats, m_localitySymbol, m_localityWord, nullptr);
    cells->addWidget(m_localityCell, 1);
    m_rule = new StatCardRule(Qt::Vertical, m_stats);
    cells->addWidget(m_rule);
    m_available = new TWText(QString(), Tokens::typeTitle3, Tokens::ink);
    m_availableCell = statCell(
        m_stats, nullptr, m_available,
        new TWText(QStringLiteral("AVAILABLE"), {10, QFont::Medium}, Tokens::inkTertiary));
    cells->addWidget(m_availableCell, 1);
    stats->addLayout(cells);
    m_localNote = new TWText(QStringLiteral("Runs on this computer · no context limit"),
                             Tokens::typeCaption, Tokens::inkSecondary, m_stats);
    m_localNote->setAlignment(Qt::AlignHCenter);
    stats->addWidget(m_localNote);
    m_context = new QWidget(m_stats);
    auto *lines = new QVBoxLayout(m_context);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    m_gauge = new ContextFuelGauge(std::nullopt, 6, m_context);
    lines->addWidget(m_gauge);
    m_usageLine = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_context);
    lines->addWidget(m_usageLine);
    stats->addWidget(m_context);
    m_console = new QPushButton(QStringLiteral("View Console"), m_stats);
    m_console->setObjectName(QStringLiteral("agentStats.viewConsole"));
    m_console->setMinimumHeight(32);
    stats->addWidget(m_console);
    grid->addWidget(m_stats, 0, 0);
    // Sharing cell 0, 0 makes the overlay cover exactly the area of the stats and follow its size
    // without any resize code.
    grid->addWidget(buildOverlay(holder), 0, 0);
    return holder;
}

// Holds both the start button and the offline note; refreshStats shows one of the two, depending
// on whether the agent has a CLI kind. It starts hidden, and showOnline decides when it appears.
QWidget *AgentStatCard::buildOverlay(QWidget *parent)
{
    m_overlay = new QWidget(parent);
    m_overlay->setObjectName(QStringLiteral("agentStats.overlay"));
    auto *centre = new QVBoxLayout(m_overlay);
    centre->setAlignment(Qt::AlignCenter);
    m_start = new QPushButton(QStringLiteral("Start AI"), m_overlay);
    m_start->setObjectName(QStringLiteral("agentStats.start"));
    centre->addWidget(m_start);
    m_offlineNote = new TWText(QStringLiteral("AI is offline"), Tokens::typeCallout,
                               Tokens::inkSecondary, m_overlay);
    m_offlineNote->setObjectName(QStringLiteral("agentStats.offline"));
    m_offlineNote->setContentsMargins(12, 4, 12, 4);
    centre->addWidget(m_offlineNote);
    m_overlay->hide();
    return m_overlay;
}

// Gathers the current inputs on each call and caches nothing, so callers see the state of this
// moment. The usage registry, the window check and the defect corpus are asked with the id as
// given, while the paused set is looked up by the canonical id; mixing the two forms could miss a
// match.
AgentStatCardModel AgentStatCard::model() const
{
    AgentStatCardModel::Inputs inputs;
    inputs.agent = m_agent;
    const QString canonical = canonicalAgentID(m_agent.agentId);
    if (const auto snapshot = m_services.usage.snapshot(m_agent.agentId))
        inputs.reading = snapshot->reading;
    inputs.paused = m_services.pauses.paused().contains(canonical);
    inputs.live = m_services.liveState(m_agent);
    inputs.hasWindow = m_services.hasWindow(m_agent.agentId);
    // Without a kind there is nothing to look the window up by, and assumedWindow keeps its
    // default.
    if (m_agent.kind)
        inputs.assumedWindow = m_services.windows.contextWindowTokens(*m_agent.kind, m_agent.model);
    return AgentStatCardModel(std::move(inputs));
}

// Takes a new roster row and refreshes only if something differs. The live state comes from a
// service and can change while the row stays equal, so it is compared with the one last shown.
// model() reads m_agent, which is right here because the second test runs only when both rows are
// equal.
void AgentStatCard::setAgent(DiscussionAgent agent)
{
    // The same row may carry a new state.
    if (agent == m_agent && model().inputs.live == m_shownLive)
        return;
    m_agent = std::move(agent);
    refresh();
}

// Works the model out once and hands the same values to the header and the stats, so the two
// cannot disagree within one pass. m_shownLive records what this pass shows, for setAgent to
// compare with later.
void AgentStatCard::refresh()
{
    const AgentStatCardModel values = model();
    m_shownLive = values.inputs.live;
    setAccessibleName(values.accessibleLabel());
    refreshHeader(values);
    refreshStats(values);
    refreshPractices();
}

void AgentStatCard::refreshHeader(const AgentStatCardModel &values)
{
    const SenderAvatarStyle style
        = senderAvatarStyle(m_agent.displayName, m_agent.avatarColor, true);
    // The style's colour holds three channels as fractions, the form fromRgbF takes; an agent
    // without one gets the tertiary ink.
    fillWith(m_strip,
             style.color ? QColor::fromRgbF(float((*style.color)[0]), float((*style.color)[1]),
                                            float((*style.color)[2]))
                         : Tokens::inkTertiary.resolve(this));
    m_avatar->setAgent(m_agent.agentId, m_agent.displayName, m_agent.avatarColor);
    m_avatar->setOnline(values.online());
    m_dot->setFill(statusColor(values.statusTone()));
    m_name->setText(m_agent.displayName);
    const std::optional<QString> subtitle = values.subtitle();
    m_subtitle->setText(subtitle.value_or(QString()));
    // Hiding the empty subtitle also closes the gap it would leave in the layout.
    m_subtitle->setVisible(subtitle.has_value());
    m_pill->setStatus(values.statusWord(), values.statusTone());
    m_power->setEnabled(values.powerEnabled());
    // Being disabled wins over presence: a button that cannot be pressed is grey even for an
    // online agent. Otherwise it is the danger colour to shut down and the accent to wake.
    const QColor powerColor = !values.powerEnabled() ? Tokens::inkTertiary.resolve(this)
        : values.online()                            ? Tokens::danger.resolve(this)
                                                     : Tokens::accent.resolve(this);
    // The pixmap has its colour and pixel ratio drawn in, so it is made again on each refresh.
    m_power->setIcon(
        QIcon(kitIconPixmap(QStringLiteral("power"), 16, powerColor, devicePixelRatioF())));
    m_power->setToolTip(plainToolTip(values.powerHelp()));
    m_power->setAccessibleName(values.powerLabel());
}

void AgentStatCard::refreshStats(const AgentStatCardModel &values)
{
    const bool local = values.local();
    m_localitySymbol->setSymbol(local ? QStringLiteral("cpu") : QStringLiteral("cloud"));
    m_localityWord->setText(local ? QStringLiteral("Local") : QStringLiteral("Cloud"));
    m_localityCell->setAccessibleName(local ? QStringLiteral("Local model")
                                            : QStringLiteral("Cloud model"));
    m_available->setText(values.availableText());
    m_availableCell->setAccessibleName(QStringLiteral("available: ") + values.availableText());
    // The local note and the context block are alternatives: exactly one of them is set visible,
    // by where the model runs.
    m_localNote->setVisible(local);
    m_context->setVisible(!local);
    m_context->setAccessibleName(local ? QString() : values.contextLabel());
    const AgentStatCardModel::Inputs &in = values.inputs;
    // No reading, or a reading without a context value, gives the gauge no fill, which is kept
    // apart from a fill of zero.
    m_gauge->setFill(in.reading ? in.reading->context : std::nullopt);
    m_usageLine->setText(values.usageLine());
    m_console->setIcon(kitIcon(QStringLiteral("terminal"), 14, Tokens::ink));
    m_console->setEnabled(values.launchable());
    m_console->setToolTip(plainToolTip(values.consoleHelp()));

    const bool startable = m_agent.cliKind().has_value();
    m_start->setVisible(startable);
    m_offlineNote->setVisible(!startable);
    m_start->setIcon(
        QIcon(kitIconPixmap(QStringLiteral("power"), 14, Qt::white, devicePixelRatioF())));
    m_start->setAccessibleDescription(QStringLiteral("Turns ") + m_agent.displayName
                                      + QStringLiteral(" on"));
    // A style sheet holds the accent as fixed text, so it has to be written again with the newly
    // resolved colour after a scheme change.
    m_start->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 8px; padding: 8px 18px; font-weight: 600; }")
            .arg(Tokens::accent.resolve(this).name()));
    QPalette notePalette = m_offlineNote->palette();
    notePalette.setColor(QPalette::Window, withAlpha(Tokens::card.resolve(this), 0.85));
    m_offlineNote->setPalette(notePalette);
    m_offlineNote->setAutoFillBackground(true);
    // Called on every refresh; it returns at once while the presence is the one already shown, so
    // a usage update does not restart the easing.
    showOnline(values.online());
}

// Moves the veil between 0 (online) and 1 (offline). The first call sets the end state directly;
// later ones ease from the current strength, so a change halfway through, say at 0.4, goes on from
// 0.4 without a jump.
void AgentStatCard::showOnline(bool online)
{
    if (m_shownOnline == online)
        return;
    const bool first = !m_shownOnline.has_value();
    m_shownOnline = online;
    // What the stats take and tell changes at once; only the veil eases.
    m_stats->setAttribute(Qt::WA_TransparentForMouseEvents, !online);
    // The opacity effect exists only for the easing. One still in place from an unfinished run is
    // kept, and a new one starts at the present veil so that the overlay does not flash.
    if (!first && !m_overlayOpacity) {
        m_overlayOpacity = new QGraphicsOpacityEffect(m_overlay);
        m_overlayOpacity->setOpacity(m_veil);
        m_overlay->setGraphicsEffect(m_overlayOpacity);
    }
    // Going offline needs the blur and the overlay in place before the easing starts; coming
    // online they must stay until it ends, so their removal waits in arrived.
    if (!online) {
        m_stats->setAccessibleName(QString());
        if (!qobject_cast<QGraphicsBlurEffect *>(m_stats->graphicsEffect())) {
            auto *blur = new QGraphicsBlurEffect(m_stats);
            blur->setBlurRadius(5 * m_veil);
            m_stats->setGraphicsEffect(blur);
        }
        m_overlay->show();
        m_overlay->raise();
    }
    const auto arrived = [this, online] {
        if (online) {
            m_stats->setGraphicsEffect(nullptr);
            m_overlay->hide();
        }
        // Drawn plainly once it has arrived.
        m_overlay->setGraphicsEffect(nullptr);
        // setGraphicsEffect(nullptr) deletes the effect it replaces, so the pointer must be
        // cleared or setVeil would write to a dead object.
        m_overlayOpacity = nullptr;
    };
    // arrived runs here too, since it is what hides the overlay for an agent that is online from
    // the start.
    if (first) {
        setVeil(online ? 0 : 1);
        arrived();
        return;
    }
    Motion::ease(
        m_stats, Tokens::motionStandard, m_veil, online ? 0 : 1,
        [this](qreal veil) { setVeil(veil); }, arrived);
}

// Applies one strength to both effects: at 0.5 the blur radius is 2.5 and the overlay half opaque.
// Either effect may be absent, as at the first call, and is then skipped; m_veil is kept so a
// later easing knows where to start.
void AgentStatCard::setVeil(qreal veil)
{
    m_veil = veil;
    if (auto *blur = qobject_cast<QGraphicsBlurEffect *>(m_stats->graphicsEffect()))
        blur->setBlurRadius(5 * veil);
    if (m_overlayOpacity)
        m_overlayOpacity->setOpacity(veil);
}

// Sets the fitness cells on each call, but makes the practice rows again only when the list
// differs from the one shown. Titles, task types and order all count as a difference.
void AgentStatCard::refreshPractices()
{
    // The fitness section reads the id as given.
    QList<std::pair<QString, QString>> practices;
    for (const DefectCorpus::PracticeSummary &practice :
         m_services.defects.practices(m_agent.agentId))
        practices.append({practice.title,
                          practice.taskType && !practice.taskType->isEmpty()
                              ? capitalisedWords(*practice.taskType)
                              : QString()});
    m_practices->setVisible(!practices.isEmpty());
    const DefectFitnessMatrix::Cells cells = m_services.defects.cells(m_agent.agentId);
    m_fitness->setCells(cells);
    m_fitnessSection->setVisible(!cells.isEmpty());
    // m_shownPractices starts with no value, which differs even from an empty list, so the first
    // call always passes this test and records what it shows.
    if (m_shownPractices == practices)
        return;
    m_shownPractices = practices;
    // The old rows go before the new ones are added, or both lists would stand under the heading.
    clearLayout(*m_practiceRows, ClearedWidgets::DeleteNow);
    for (const auto &[title, taskType] : practices) {
        auto *row = new QWidget(m_practices);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *name = new TWText(title, Tokens::typeCaption, Tokens::ink, row);
        name->setElided(true);
        line->addWidget(name, 1);
        if (!taskType.isEmpty())
            line->addWidget(new TWText(taskType, Tokens::typeCaption, Tokens::inkTertiary, row));
        m_practiceRows->addWidget(row);
    }
}

// Starts the corpus load at the first showing only; m_loaded is set before the load begins, so
// hiding and showing the card does not ask again. Without a workspace id nothing is loaded.
void AgentStatCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_workspaceId) {
        // The load finishes later, when the card may have been closed; the guarded pointer turns
        // that case into a plain return.
        QPointer<AgentStatCard> self = this;
        QCoro::connect(m_services.defects.load(m_api, *m_workspaceId, false), this, [self] {
            if (!self)
                return;
            self->refresh();
            // The popup holding the card fits what the corpus added.
            if (QWidget *holder = self->window(); holder != self.data())
                holder->adjustSize();
        });
    }
}

// The presence is read at the press, not taken from the last refresh. onDismiss comes last,
// because the caller may close the card in it and no member is touched afterwards.
void AgentStatCard::togglePower()
{
    if (model().online())
        m_actions.onShutdown();
    else
        m_actions.onWake();
    m_actions.onDismiss();
}

// An existing window is brought up straight away. Without one the agent would have to be turned
// on, so the user is asked first and confirmOpenConsole carries on from the dialog.
void AgentStatCard::openConsole()
{
    if (m_services.hasWindow(m_agent.agentId)) {
        m_actions.onViewTerminal();
        m_actions.onDismiss();
        return;
    }
    setConfirmViewTerminal(true);
}

// Checks for the window again, since it may have appeared while the question was open. If there is
// still none, the agent is woken instead of viewed.
void AgentStatCard::confirmOpenConsole()
{
    if (m_services.hasWindow(m_agent.agentId))
        m_actions.onViewTerminal();
    else
        m_actions.onWake();
    m_actions.onDismiss();
}

// Opens or withdraws the question. The name goes into the texts when the dialog opens, so a later
// setAgent does not reword a question already shown.
void AgentStatCard::setConfirmViewTerminal(bool confirm)
{
    m_confirmViewTerminal = confirm;
    if (!confirm) {
        m_dialog->setSpec(std::nullopt);
        return;
    }
    const QString &name = m_agent.displayName;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Confirm;
    spec.key = QStringLiteral("viewTerminal");
    spec.symbol = QStringLiteral("terminal");
    spec.scope = name;
    spec.title = QStringLiteral("Open ") + name + QStringLiteral("'s console?");
    spec.body = name
        + QStringLiteral(" is turned on to show it. Anything you type there goes straight to "
                         "the agent directly, outside the room's chat.");
    // The dialog centre is not owned by the card, so the callback holds a guarded pointer and does
    // nothing once the card is gone.
    QPointer<AgentStatCard> self = this;
    spec.primary = {QStringLiteral("Open console"), [self](const QString &) {
                        if (self)
                            self->confirmOpenConsole();
                    }};
    spec.cancelTitle = QStringLiteral("Cancel");
    m_dialog->setSpec(spec);
}

void AgentStatCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Icons and fills are drawn in the scheme's colours.
    if (event->type() == QEvent::PaletteChange && m_practiceRows)
        refresh();
}

void AgentStatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Tokens::card.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    // The half-pixel inset puts the 1 px pen on whole pixels: across 288 px the outline runs from
    // 0.5 to 287.5, so its stroke covers 0 to 1 and 287 to 288 and is neither blurred nor cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
