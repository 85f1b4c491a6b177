#include "ui/agents/agent_stat_card.h"

#include "agents/agent_attention_registry.h"
#include "diagnostics/defect_corpus.h"
#include "discussion/sender_avatar_style.h"
#include "foundation/agent_id.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/usage/context_fuel_gauge.h"
#include "usage/agent_usage_registry.h"

#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The avatar's presence dot: the tone's colour ringed in the card's surface.
class StatCardDot final : public QWidget
{
public:
    StatCardDot(TWStatus tone, QWidget *parent)
        : QWidget(parent)
        , m_tone(tone)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Tokens::card.resolve(this), 2.5));
        p.setBrush(statusColor(m_tone).resolve(this));
        p.drawEllipse(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25));
    }

private:
    TWStatus m_tone;
};

QPushButton *symbolPowerButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("agentStats.power"));
    button->setFlat(true);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

AgentStatCard::AgentStatCard(DiscussionAgent agent, Actions actions, APIClient *api,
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
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_dialog->spec())
            m_confirmViewTerminal = false;
    });
    if (m_services.pauses)
        connect(m_services.pauses, &AgentPauseRegistry::changed, this, &AgentStatCard::refresh);
    if (m_services.usage)
        connect(m_services.usage, &AgentUsageRegistry::changed, this, &AgentStatCard::refresh);
    rebuild();
}

AgentStatCard::~AgentStatCard() = default;

AgentStatCardModel AgentStatCard::model() const
{
    AgentStatCardModel::Inputs inputs;
    inputs.agent = m_agent;
    const QString canonical = canonicalAgentID(m_agent.agentId);
    if (m_services.usage) {
        if (const auto snapshot = m_services.usage->snapshot(m_agent.agentId))
            inputs.reading = snapshot->reading;
    }
    inputs.paused = m_services.pauses && m_services.pauses->paused().contains(canonical);
    inputs.hasWindow = m_services.hasWindow && m_services.hasWindow(m_agent.agentId);
    if (m_services.windows && m_agent.kind)
        inputs.assumedWindow
            = m_services.windows->contextWindowTokens(*m_agent.kind, m_agent.model);
    return AgentStatCardModel(std::move(inputs));
}

void AgentStatCard::refresh()
{
    rebuild();
}

void AgentStatCard::rebuild()
{
    delete m_body;
    const AgentStatCardModel values = model();
    setAccessibleName(values.accessibleLabel());
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(12);

    const SenderAvatarStyle style
        = senderAvatarStyle(m_agent.displayName, m_agent.avatarColor, true);
    const QColor agentColor = style.color
        ? QColor::fromRgbF(float((*style.color)[0]), float((*style.color)[1]),
                           float((*style.color)[2]))
        : Tokens::inkTertiary.resolve(this);
    auto *strip = new QWidget(m_body);
    strip->setFixedHeight(4);
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, agentColor);
    strip->setPalette(stripPalette);
    column->addWidget(strip);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 10, 0);
    header->setSpacing(10);
    auto *avatarBox = new QWidget(m_body);
    avatarBox->setFixedSize(52, 52);
    auto *avatar = new AgentAvatar(m_agent.agentId, m_agent.displayName, m_agent.avatarColor, 52,
                                   values.online(), std::nullopt, avatarBox);
    Q_UNUSED(avatar)
    auto *dot = new StatCardDot(values.statusTone(), avatarBox);
    dot->move(52 - 14, 52 - 14);
    header->addWidget(avatarBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = new TWText(m_agent.displayName, Tokens::typeHeadline, Tokens::ink, m_body);
    name->setElided(true);
    texts->addWidget(name);
    if (const std::optional<QString> subtitle = values.subtitle()) {
        auto *line = new TWText(*subtitle, Tokens::typeCaption, Tokens::inkSecondary, m_body);
        line->setElided(true);
        texts->addWidget(line);
    }
    texts->addWidget(new TWStatusPill(values.statusWord(), values.statusTone(), m_body), 0,
                     Qt::AlignLeft);
    header->addLayout(texts, 1);
    m_power = symbolPowerButton(m_body);
    m_power->setEnabled(values.powerEnabled());
    const QColor powerColor = !values.powerEnabled() ? Tokens::inkTertiary.resolve(this)
        : values.online()                            ? Tokens::danger.resolve(this)
                                                     : Tokens::accent.resolve(this);
    m_power->setIcon(
        QIcon(kitIconPixmap(QStringLiteral("power"), 16, powerColor, devicePixelRatioF())));
    m_power->setToolTip(values.powerHelp());
    m_power->setAccessibleName(values.powerLabel());
    connect(m_power, &QPushButton::clicked, this, &AgentStatCard::togglePower);
    header->addWidget(m_power, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *divider = new QWidget(m_body);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Tokens::hairline.resolve(this));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    // The stats, blurred under the overlay while the agent is offline.
    auto *statsHolder = new QWidget(m_body);
    auto *stack = new QStackedLayout(statsHolder);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_stats = new QWidget(statsHolder);
    auto *stats = new QVBoxLayout(m_stats);
    stats->setContentsMargins(14, 0, 14, 0);
    stats->setSpacing(12);
    auto *cells = new QHBoxLayout;
    const auto cell = [&](const QString &symbol, const QString &big, const QString &caption,
                          const QString &label) {
        auto *box = new QWidget(m_stats);
        box->setAccessibleName(label);
        auto *lines = new QVBoxLayout(box);
        lines->setSpacing(2);
        lines->setAlignment(Qt::AlignHCenter);
        if (!symbol.isEmpty()) {
            auto *icon = new TWSymbolView(symbol, 16, box);
            icon->setColor(Tokens::inkSecondary);
            lines->addWidget(icon, 0, Qt::AlignHCenter);
        }
        auto *value = new TWText(big, symbol.isEmpty() ? Tokens::typeTitle3 : Tokens::typeCallout,
                                 Tokens::ink, box);
        value->setAlignment(Qt::AlignHCenter);
        lines->addWidget(value);
        if (!caption.isEmpty()) {
            auto *under = new TWText(caption, {10, QFont::Medium}, Tokens::inkTertiary, box);
            under->setAlignment(Qt::AlignHCenter);
            lines->addWidget(under);
        }
        return box;
    };
    cells->addWidget(
        cell(values.local() ? QStringLiteral("cpu") : QStringLiteral("cloud"),
             values.local() ? QStringLiteral("Local") : QStringLiteral("Cloud"), {},
             values.local() ? QStringLiteral("Local model") : QStringLiteral("Cloud model")),
        1);
    auto *rule = new QWidget(m_stats);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    rule->setPalette(dividerPalette);
    cells->addWidget(rule);
    cells->addWidget(cell({}, values.availableText(), QStringLiteral("AVAILABLE"),
                          QStringLiteral("available: ") + values.availableText()),
                     1);
    stats->addLayout(cells);
    if (values.local()) {
        auto *text = new TWText(QStringLiteral("Runs on this computer · no context limit"),
                                Tokens::typeCaption, Tokens::inkSecondary, m_stats);
        text->setAlignment(Qt::AlignHCenter);
        stats->addWidget(text);
    } else {
        auto *block = new QWidget(m_stats);
        block->setAccessibleName(values.contextLabel());
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        const AgentStatCardModel::Inputs &in = values.inputs;
        lines->addWidget(
            new ContextFuelGauge(in.reading ? in.reading->context : std::nullopt, 6, block));
        lines->addWidget(
            new TWText(values.usageLine(), Tokens::typeCaption, Tokens::inkTertiary, block));
        stats->addWidget(block);
    }
    m_console = new QPushButton(QStringLiteral("View Console"), m_stats);
    m_console->setObjectName(QStringLiteral("agentStats.viewConsole"));
    m_console->setIcon(QIcon(kitIconPixmap(QStringLiteral("terminal"), 14,
                                           Tokens::ink.resolve(this), devicePixelRatioF())));
    m_console->setMinimumHeight(32);
    m_console->setEnabled(values.launchable());
    m_console->setToolTip(values.consoleHelp());
    connect(m_console, &QPushButton::clicked, this, &AgentStatCard::openConsole);
    stats->addWidget(m_console);
    stack->addWidget(m_stats);
    m_start = nullptr;
    if (!values.online()) {
        auto *blur = new QGraphicsBlurEffect(m_stats);
        blur->setBlurRadius(5);
        m_stats->setGraphicsEffect(blur);
        m_stats->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_stats->setAccessibleName(QString());
        auto *overlay = new QWidget(statsHolder);
        auto *centre = new QVBoxLayout(overlay);
        centre->setAlignment(Qt::AlignCenter);
        if (m_agent.cliKind()) {
            m_start = new QPushButton(QStringLiteral("Start AI"), overlay);
            m_start->setObjectName(QStringLiteral("agentStats.start"));
            m_start->setIcon(
                QIcon(kitIconPixmap(QStringLiteral("power"), 14, Qt::white, devicePixelRatioF())));
            m_start->setAccessibleDescription(QStringLiteral("Turns ") + m_agent.displayName
                                              + QStringLiteral(" on"));
            m_start->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                               "border-radius: 8px; padding: 8px 18px; font-weight: 600; }")
                    .arg(Tokens::accent.resolve(this).name()));
            connect(m_start, &QPushButton::clicked, this, [this] {
                if (m_actions.onWake)
                    m_actions.onWake();
                if (m_actions.onDismiss)
                    m_actions.onDismiss();
            });
            centre->addWidget(m_start);
        } else {
            auto *note = new TWText(QStringLiteral("AI is offline"), Tokens::typeCallout,
                                    Tokens::inkSecondary, overlay);
            note->setObjectName(QStringLiteral("agentStats.offline"));
            note->setContentsMargins(12, 4, 12, 4);
            note->setAutoFillBackground(true);
            QPalette notePalette = note->palette();
            notePalette.setColor(QPalette::Window, withAlpha(Tokens::card.resolve(this), 0.85));
            note->setPalette(notePalette);
            centre->addWidget(note);
        }
        stack->addWidget(overlay);
        stack->setCurrentWidget(overlay);
    }
    column->addWidget(statsHolder);

    // What worked for the agent, when the corpus knows (the id as given).
    if (m_api && m_services.defects) {
        const QList<DefectCorpus::PracticeSummary> practices
            = m_services.defects->practices(m_agent.agentId);
        if (!practices.isEmpty()) {
            auto *section = new QVBoxLayout;
            section->setContentsMargins(14, 0, 14, 0);
            section->addWidget(new TWText(QStringLiteral("What worked"), Tokens::typeCaption,
                                          Tokens::inkSecondary, m_body));
            for (const DefectCorpus::PracticeSummary &practice : practices) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                auto *title = new TWText(practice.title, Tokens::typeCaption, Tokens::ink, m_body);
                title->setElided(true);
                row->addWidget(title, 1);
                if (practice.taskType && !practice.taskType->isEmpty()) {
                    QStringList words = practice.taskType->split(QLatin1Char(' '));
                    for (QString &word : words)
                        word = word.left(1).toUpper() + word.mid(1).toLower();
                    row->addWidget(new TWText(words.join(QLatin1Char(' ')), Tokens::typeCaption,
                                              Tokens::inkTertiary, m_body));
                }
                section->addLayout(row);
            }
            column->addLayout(section);
        }
    }
}

void AgentStatCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_api && m_workspaceId && m_services.defects) {
        QPointer<AgentStatCard> self = this;
        QCoro::connect(m_services.defects->load(*m_api, *m_workspaceId, false), this, [self] {
            if (self)
                self->refresh();
        });
    }
}

void AgentStatCard::togglePower()
{
    if (model().online()) {
        if (m_actions.onShutdown)
            m_actions.onShutdown();
    } else if (m_actions.onWake) {
        m_actions.onWake();
    }
    if (m_actions.onDismiss)
        m_actions.onDismiss();
}

void AgentStatCard::openConsole()
{
    if (m_services.hasWindow && m_services.hasWindow(m_agent.agentId)) {
        if (m_actions.onViewTerminal)
            m_actions.onViewTerminal();
        if (m_actions.onDismiss)
            m_actions.onDismiss();
        return;
    }
    setConfirmViewTerminal(true);
}

void AgentStatCard::confirmOpenConsole()
{
    if (m_services.hasWindow && m_services.hasWindow(m_agent.agentId)) {
        if (m_actions.onViewTerminal)
            m_actions.onViewTerminal();
    } else if (m_actions.onWake) {
        m_actions.onWake();
    }
    if (m_actions.onDismiss)
        m_actions.onDismiss();
}

void AgentStatCard::setConfirmViewTerminal(bool confirm)
{
    m_confirmViewTerminal = confirm;
    if (!confirm) {
        m_dialog->setSpec(std::nullopt);
        return;
    }
    const QString &name = m_agent.displayName;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::confirm;
    spec.key = QStringLiteral("viewTerminal");
    spec.symbol = QStringLiteral("terminal");
    spec.scope = name;
    spec.title = QStringLiteral("Open ") + name + QStringLiteral("'s console?");
    spec.body = name
        + QStringLiteral(" is turned on to show it. Anything you type there goes straight to "
                         "the agent directly, outside the room's chat.");
    QPointer<AgentStatCard> self = this;
    spec.primary = {QStringLiteral("Open console"), [self](const QString &) {
                        if (self)
                            self->confirmOpenConsole();
                    }};
    spec.cancelTitle = QStringLiteral("Cancel");
    m_dialog->setSpec(spec);
}

void AgentStatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Tokens::card.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
