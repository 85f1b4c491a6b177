#include "ui/onboarding/connect_cli_view.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/terminal/session_environment.h"
#include "onboarding/script_console.h"
#include "onboarding/tool_scripts.h"
#include "ui/help/help_link.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/cli_step_preview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString openFailedText = QStringLiteral(
    "Couldn\u2019t open the window. Run the command above yourself, then choose Check again.");

TWText *commandText(const QString &command, QWidget *parent)
{
    auto *text = new TWText(command, Tokens::typeMono, Tokens::inkTertiary, parent);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

QString slugId(const QString &kind, const char *part)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(kind) + QLatin1Char('.')
        + QLatin1String(part);
}

} // namespace

CLIStatusPill cliStatusPill(std::optional<CLIReadiness> readiness)
{
    if (!readiness)
        return {QStringLiteral("not installed"), TWStatus::neutral};
    switch (*readiness) {
    case CLIReadiness::Missing:
        return {QStringLiteral("not installed"), TWStatus::neutral};
    case CLIReadiness::SignedOut:
        return {QStringLiteral("signed out"), TWStatus::warning};
    case CLIReadiness::Ready:
        return {QStringLiteral("ready"), TWStatus::success};
    case CLIReadiness::UnknownAuth:
        return {QStringLiteral("installed"), TWStatus::info};
    case CLIReadiness::CannotRun:
        break;
    }
    return {QStringLiteral("can\u2019t run"), TWStatus::error};
}

CLIInstallRowState cliInstallRowState(const QString &kind, std::optional<CLIReadiness> readiness)
{
    CLIInstallRowState state;
    state.installDone = readiness && *readiness != CLIReadiness::Missing;
    state.installSymbol
        = setupStepSymbol(1, state.installDone ? SetupStepMark::done : SetupStepMark::pending);
    state.showInstall = CLIInstaller::installCommand(kind) && readiness == CLIReadiness::Missing;
    const SetupStepMark signIn = readiness == CLIReadiness::Ready ? SetupStepMark::done
        : readiness == CLIReadiness::UnknownAuth                  ? SetupStepMark::unknown
                                                                  : SetupStepMark::pending;
    state.signInSymbol = setupStepSymbol(2, signIn);
    state.signInUnknown = signIn == SetupStepMark::unknown;
    state.showSignIn = signInCommand(kind)
        && (readiness == CLIReadiness::SignedOut || readiness == CLIReadiness::UnknownAuth);
    return state;
}

CLIInstallRow::CLIInstallRow(QString kind, CLIReadinessStore &store, ScriptConsole &console,
                             HelpLinks &help, TallowinKit::Sleeper &sleeper, QString loginShell,
                             QWidget *parent)
    : QFrame(parent)
    , m_kind(std::move(kind))
    , m_store(store)
    , m_console(console)
    , m_help(help)
    , m_loginShell(std::move(loginShell))
{
    setObjectName(QStringLiteral("cliInstallRow.") + m_kind);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_content = new QWidget(this);
    layout->addWidget(m_content);
    // Only the Claude card opens a preview by itself, and only where its step's button shows.
    const CLIReadinessMap all = m_store.readiness();
    const CLIInstallRowState first = cliInstallRowState(
        m_kind, all.contains(m_kind) ? std::optional(all.value(m_kind)) : std::nullopt);
    const bool autoExpandPreview = m_kind == QLatin1String("claude");
    m_installPreview
        = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::install,
                                 first.showInstall && autoExpandPreview, sleeper, m_content);
    m_signInPreview
        = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::signIn,
                                 first.showSignIn && autoExpandPreview, sleeper, m_content);
    rebuild();
}

void CLIInstallRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::card.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void CLIInstallRow::rebuild()
{
    const CLIReadinessMap all = m_store.readiness();
    const std::optional<CLIReadiness> readiness
        = all.contains(m_kind) ? std::optional(all.value(m_kind)) : std::nullopt;
    const CLIInstallRowState state = cliInstallRowState(m_kind, readiness);

    auto *fresh = new QWidget(this);
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *title = new QHBoxLayout;
    title->addWidget(
        new TWText(clientDisplayName(m_kind), Tokens::typeHeadline, Tokens::ink, fresh));
    title->addStretch(1);
    const CLIStatusPill pill = cliStatusPill(readiness);
    auto *status = new TWStatusPill(pill.text, pill.status, fresh);
    status->setObjectName(slugId(m_kind, "status"));
    title->addWidget(status);
    column->addLayout(title);

    const auto step = [&](const QString &symbol, const DynamicColor &tint, const QString &name,
                          const std::optional<QString> &command) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *mark = new TWSymbolView(symbol, 16, fresh);
        mark->setObjectName(QStringLiteral("stepSymbol"));
        mark->setProperty("symbol", symbol);
        mark->setColor(tint);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *steps = new QVBoxLayout;
        steps->setSpacing(2);
        steps->addWidget(new TWText(name, Tokens::typeCallout, Tokens::ink, fresh));
        if (command)
            steps->addWidget(commandText(*command, fresh));
        line->addLayout(steps, 1);
        column->addLayout(line);
        return steps;
    };

    QVBoxLayout *install
        = step(state.installSymbol, state.installDone ? Tokens::success : Tokens::inkTertiary,
               QStringLiteral("Install"), CLIInstaller::installCommand(m_kind));
    if (state.showInstall) {
        auto *button = new QPushButton(QStringLiteral("Install"), fresh);
        button->setObjectName(slugId(m_kind, "install"));
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] {
            launch([this] {
                return CLIInstaller::openInstallScript(
                    m_kind, [this](const QString &name, const QString &script) {
                        return openCommandScript(m_console, name, script);
                    });
            });
        });
        install->addWidget(button, 0, Qt::AlignLeft);
    }
    // Always moved into the new card (one without a script hides itself and takes no space),
    // so it never goes down with the old one.
    const auto preview = [&](CLIStepPreviewView *view) {
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(28, 0, 0, 0);
        indent->addWidget(view); // moves it into the new card, state and all
        column->addLayout(indent);
    };
    preview(m_installPreview);

    const DynamicColor &signInTint = readiness == CLIReadiness::Ready ? Tokens::success
        : state.signInUnknown                                         ? Tokens::warning
                                                                      : Tokens::inkTertiary;
    QVBoxLayout *signIn
        = step(state.signInSymbol, signInTint, QStringLiteral("Sign in"), signInCommand(m_kind));
    if (state.signInUnknown) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(8);
        hint->addWidget(new TWText(QStringLiteral("Installed \u2014 Dizuri couldn\u2019t read its "
                                                  "sign-in status."),
                                   Tokens::typeCaption, Tokens::warning, fresh));
        if (QWidget *link = m_help.makeLink(HelpSurface::setupCLIUnverified,
                                            QStringLiteral("What does this mean?"), fresh))
            hint->addWidget(link);
        hint->addStretch(1);
        signIn->addLayout(hint);
    }
    if (state.showSignIn) {
        auto *button = new QPushButton(QStringLiteral("Sign in"), fresh);
        button->setObjectName(slugId(m_kind, "signIn"));
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this,
                [this] { launch([this] { return openSignInScript(m_console, m_kind); }); });
        signIn->addWidget(button, 0, Qt::AlignLeft);
    }
    preview(m_signInPreview);

    if (const std::optional<QString> message
        = CLIInstaller::notOnPathMessage(m_outcome, m_kind, m_loginShell)) {
        auto *line = new TWText(*message, Tokens::typeCaption, Tokens::warning, fresh);
        line->setObjectName(QStringLiteral("outcomeLine"));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    if (m_error) {
        auto *line = new TWText(*m_error, Tokens::typeCaption, Tokens::warning, fresh);
        line->setObjectName(QStringLiteral("errorLine"));
        line->setWordWrap(true);
        column->addWidget(line);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    if (m_busy)
        actions->addWidget(
            new TWLoader(TWLoader::Scale::inline_, std::nullopt, Tokens::accent, fresh));
    auto *recheckButton = new QPushButton(QStringLiteral("Check again"), fresh);
    recheckButton->setObjectName(slugId(m_kind, "recheck"));
    recheckButton->setEnabled(!m_busy);
    connect(recheckButton, &QPushButton::clicked, this, [this] { recheck(); });
    actions->addWidget(recheckButton);
    column->addLayout(actions);

    layout()->replaceWidget(m_content, fresh);
    m_content->hide();
    m_content->setParent(nullptr);
    m_content->deleteLater(); // may hold the button being pressed
    m_content = fresh;
    fresh->show();
}

void CLIInstallRow::launch(const std::function<bool()> &open)
{
    m_error.reset();
    if (!open())
        m_error = openFailedText;
    rebuild();
}

void CLIInstallRow::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

QCoro::Task<> CLIInstallRow::recheck()
{
    if (m_busy)
        co_return;
    QPointer<CLIInstallRow> self = this;
    setBusy(true);
    const QString kind = m_kind;
    co_await m_store.reprobe(kind);
    if (!self)
        co_return;
    const CLIReadinessMap all = m_store.readiness();
    const bool stillMissing = all.contains(m_kind) && all.value(m_kind) == CLIReadiness::Missing;
    if (const std::optional<CLIInstaller::Outcome> outcome
        = CLIInstaller::outcomeAfterReprobe(m_kind, stillMissing))
        m_outcome = outcome;
    setBusy(false);
}

ConnectCLIView::ConnectCLIView(CLIReadinessStore &store, ScriptConsole &console, HelpLinks &help,
                               TallowinKit::Sleeper &sleeper, std::function<void()> onLookAround,
                               QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_onLookAround(std::move(onLookAround))
{
    setObjectName(QStringLiteral("connectCLIView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(48, 48, 48, 48);
    auto *content = new QWidget(outer);
    content->setMaximumWidth(760);
    centre->addStretch(1);
    centre->addWidget(content, 100);
    centre->addStretch(1);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    header->addWidget(new TWText(QStringLiteral("Get your agents ready"),
                                 TypeToken {40, QFont::DemiBold}, Tokens::ink, content));
    auto *lede = new TWText(
        QStringLiteral("Agents run on your own Claude, Codex, or Cursor account \u2014 Dizuri "
                       "doesn\u2019t ship model access of its own. Install and sign in to one of "
                       "these below and Dizuri can start casting agents on it."),
        Tokens::typeBodyLarge, Tokens::inkSecondary, content);
    lede->setWordWrap(true);
    header->addWidget(lede);
    auto *lookAround = new QPushButton(QStringLiteral("Look around first"), content);
    lookAround->setObjectName(QStringLiteral("setup.lookAround"));
    lookAround->setFlat(true);
    connect(lookAround, &QPushButton::clicked, this, [this] { m_onLookAround(); });
    header->addWidget(lookAround, 0, Qt::AlignLeft);
    m_almostThere = new TWText(QStringLiteral("Almost there \u2014 one below just needs you to "
                                              "sign in."),
                               Tokens::typeCallout, Tokens::accent, content);
    m_almostThere->setObjectName(QStringLiteral("almostThere"));
    header->addWidget(m_almostThere);
    page->addLayout(header);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    const QString shell = loginShellPath();
    for (const QString &kind : rowKinds) {
        auto *row = new CLIInstallRow(kind, store, console, help, sleeper, shell, content);
        m_rows.append(row);
        rows->addWidget(row);
    }
    page->addLayout(rows);
    page->addStretch(1);
    setWidget(outer);

    connect(&m_store, &CLIReadinessStore::readinessChanged, this, [this] {
        for (CLIInstallRow *row : std::as_const(m_rows))
            row->rebuild();
        refreshHeader();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    m_store.refreshIfStale();
            });
    refreshHeader();
}

CLIInstallRow *ConnectCLIView::row(const QString &kind) const
{
    for (CLIInstallRow *row : m_rows)
        if (row->kind() == kind)
            return row;
    return nullptr;
}

void ConnectCLIView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!m_store.hasProbed())
        m_store.refresh();
}

void ConnectCLIView::refreshHeader()
{
    bool signedOut = false;
    const CLIReadinessMap all = m_store.readiness();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        signedOut = signedOut || it.value() == CLIReadiness::SignedOut;
    m_almostThere->setVisible(signedOut);
}
