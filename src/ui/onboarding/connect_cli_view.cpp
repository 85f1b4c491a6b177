/*
 * Draws the setup screen where a person installs and signs in to coding tools, one card per tool.
 * Two pure functions turn a tool's readiness into its pill and its step marks and buttons, and a
 * card's refresh() copies their results into widgets built once in its constructor. Readiness
 * comes from the shared store, whose change signal refreshes the cards and then the header. A card
 * itself holds just its busy flag, last install outcome and last launch error. Buttons open
 * scripts through the console, and a re-check suspends as a coroutine until the store has probed
 * the tool again.
 */
#include "ui/onboarding/connect_cli_view.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/coding_tools.h"
#include "agents/terminal/session_environment.h"
#include "onboarding/script_console.h"
#include "onboarding/tool_scripts.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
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

// "The command above" is the selectable command line that buildStep() puts over the step's button,
// so this text depends on that layout.
const QString openFailedText = QStringLiteral(
    "Couldn\u2019t open the window. Run the command above yourself, then choose Check again.");

// Mouse selection lets the command be copied and run by hand, which openFailedText asks for when
// no window opens.
TWText *commandText(const QString &command, QWidget *parent)
{
    auto *text = new TWText(command, Tokens::typeMono, Tokens::inkTertiary, parent);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

// Gives ids of the form "setup.client.<slug>.<part>", such as one ending in ".recheck"; the slug
// comes from the kind, so ids differ between cards.
QString slugId(const QString &kind, const char *part)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(kind) + QLatin1Char('.')
        + QLatin1String(part);
}

} // namespace

// A tool with no readiness yet reads the same as a missing one. The two differ in
// cliInstallRowState(), which offers the install button for Missing alone.
CLIStatusPill cliStatusPill(std::optional<CLIReadiness> readiness)
{
    if (!readiness)
        return {QStringLiteral("not installed"), TWStatus::Neutral};
    switch (*readiness) {
    case CLIReadiness::Missing:
        return {QStringLiteral("not installed"), TWStatus::Neutral};
    case CLIReadiness::SignedOut:
        return {QStringLiteral("signed out"), TWStatus::Warning};
    case CLIReadiness::Ready:
        return {QStringLiteral("ready"), TWStatus::Success};
    case CLIReadiness::UnknownAuth:
        return {QStringLiteral("installed"), TWStatus::Info};
    case CLIReadiness::CannotRun:
        // Leaves the switch for the final return, which also covers a value outside the enum, so
        // each path yields a pill.
        break;
    }
    return {QStringLiteral("can\u2019t run"), TWStatus::Error};
}

// Depends on its arguments and the tool's commands alone, so the constructor can ask for the state
// before a widget exists. For a kind with both commands, SignedOut gives step 1 done, step 2
// pending and the sign-in button; Missing gives both pending and the install button; no readiness
// gives both pending and no button.
CLIInstallRowState cliInstallRowState(const QString &kind, std::optional<CLIReadiness> readiness)
{
    CLIInstallRowState state;
    // CannotRun counts as installed too: the step is done although the pill reports an error.
    state.installDone = readiness && *readiness != CLIReadiness::Missing;
    state.installSymbol
        = setupStepSymbol(1, state.installDone ? SetupStepMark::Done : SetupStepMark::Pending);
    // An empty optional never equals Missing, so the button stays hidden until the store has an
    // entry for this kind.
    state.showInstall = CLIInstaller::installCommand(kind) && readiness == CLIReadiness::Missing;
    const SetupStepMark signIn = readiness == CLIReadiness::Ready ? SetupStepMark::Done
        : readiness == CLIReadiness::UnknownAuth                  ? SetupStepMark::Unknown
                                                                  : SetupStepMark::Pending;
    state.signInSymbol = setupStepSymbol(2, signIn);
    state.signInUnknown = signIn == SetupStepMark::Unknown;
    // UnknownAuth keeps the button beside its hint, since the person may still need to sign in.
    // CannotRun offers neither button.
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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Only one tool's card opens a preview by itself, and only where its step's button shows.
    const CLIReadinessMap all = m_store.readiness();
    // Read once, to choose whether a preview starts expanded. refresh() leaves the previews alone,
    // so a later readiness change neither opens nor closes one.
    const CLIInstallRowState first = cliInstallRowState(
        m_kind, all.contains(m_kind) ? std::optional(all.value(m_kind)) : std::nullopt);
    const CodingTool *tool = CodingTools::find(m_kind);
    const bool autoExpandPreview = tool && tool->previewOpensByItself;
    m_installPreview
        = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::Install,
                                 first.showInstall && autoExpandPreview, sleeper, this);
    m_signInPreview = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::SignIn,
                                             first.showSignIn && autoExpandPreview, sleeper, this);
    // The order of these calls is the order on the card, top to bottom, with each preview under
    // its own step.
    buildHeader(column);
    buildInstall(column);
    addPreview(column, m_installPreview);
    buildSignIn(column);
    addPreview(column, m_signInPreview);
    buildFooter(column);
    // Has to come last: refresh() dereferences the marks, buttons and lines that the builders
    // create.
    refresh();
}

// The half-pixel inset centres the 1-pixel outline on whole pixels; drawn on the bare rect, its
// outer half would be clipped at the widget's edge.
void CLIInstallRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::card.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void CLIInstallRow::buildHeader(QVBoxLayout *column)
{
    auto *title = new QHBoxLayout;
    title->addWidget(
        new TWText(clientDisplayName(m_kind), Tokens::typeHeadline, Tokens::ink, this));
    title->addStretch(1);
    // Starts blank and neutral; refresh() gives it its text and status.
    m_status = new TWStatusPill(QString(), TWStatus::Neutral, this);
    m_status->setObjectName(slugId(m_kind, "status"));
    title->addWidget(m_status);
    column->addLayout(title);
}

// Returns the mark for refresh() to update and the text column for the caller to extend, so
// whatever is added later lands below the name and command. A kind without a command gets no
// command line.
CLIInstallRow::Step CLIInstallRow::buildStep(QVBoxLayout *column, const QString &name,
                                             const std::optional<QString> &command)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    Step step;
    step.mark = new TWSymbolView(QString(), 16, this);
    step.mark->setObjectName(QStringLiteral("stepSymbol"));
    line->addWidget(step.mark, 0, Qt::AlignTop);
    step.texts = new QVBoxLayout;
    step.texts->setSpacing(2);
    step.texts->addWidget(new TWText(name, Tokens::typeCallout, Tokens::ink, this));
    if (command)
        step.texts->addWidget(commandText(*command, this));
    line->addLayout(step.texts, 1);
    column->addLayout(line);
    return step;
}

void CLIInstallRow::buildInstall(QVBoxLayout *column)
{
    m_install = buildStep(column, QStringLiteral("Install"), CLIInstaller::installCommand(m_kind));
    m_installButton = new QPushButton(QStringLiteral("Install"), this);
    m_installButton->setObjectName(slugId(m_kind, "install"));
    m_installButton->setDefault(true);
    // The outer lambda is what launch() runs. The installer hands the inner one a name and a
    // script, which it opens in this card's console, and the bool that comes back decides whether
    // the error line shows.
    connect(m_installButton, &QPushButton::clicked, this, [this] {
        launch([this] {
            return CLIInstaller::openInstallScript(
                m_kind, [this](const QString &name, const QString &script) {
                    return openCommandScript(m_console, name, script);
                });
        });
    });
    m_install.texts->addWidget(m_installButton, 0, Qt::AlignLeft);
}

void CLIInstallRow::buildSignIn(QVBoxLayout *column)
{
    m_signIn = buildStep(column, QStringLiteral("Sign in"), signInCommand(m_kind));
    // The text and its link share one container so that refresh() can show or hide both with a
    // single call.
    m_signInHint = new QWidget(this);
    auto *hint = new QHBoxLayout(m_signInHint);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(8);
    hint->addWidget(new TWText(QStringLiteral("Installed \u2014 Dizuri couldn\u2019t read its "
                                              "sign-in status."),
                               Tokens::typeCaption, Tokens::warning, m_signInHint));
    // The link is optional: a null result leaves the hint with its text alone.
    if (QWidget *link = m_help.makeLink(HelpSurface::SetupCLIUnverified,
                                        QStringLiteral("What does this mean?"), m_signInHint))
        hint->addWidget(link);
    hint->addStretch(1);
    m_signIn.texts->addWidget(m_signInHint);
    m_signInButton = new QPushButton(QStringLiteral("Sign in"), this);
    m_signInButton->setObjectName(slugId(m_kind, "signIn"));
    m_signInButton->setDefault(true);
    connect(m_signInButton, &QPushButton::clicked, this,
            [this] { launch([this] { return openSignInScript(m_console, m_kind); }); });
    m_signIn.texts->addWidget(m_signInButton, 0, Qt::AlignLeft);
}

void CLIInstallRow::addPreview(QVBoxLayout *column, CLIStepPreviewView *preview)
{
    // One without a script hides itself and takes no space.
    auto *indent = new QHBoxLayout;
    // 28 is the 16-pixel step mark plus the 12-pixel spacing of buildStep(), which lines the
    // preview up with the step's text. Change them together.
    indent->setContentsMargins(28, 0, 0, 0);
    indent->addWidget(preview);
    column->addLayout(indent);
}

void CLIInstallRow::buildFooter(QVBoxLayout *column)
{
    // Goes through the addresses of the two members, so one loop body creates both and stores
    // them. They share a style and differ in their object names.
    for (TWText **line : {&m_outcomeLine, &m_errorLine}) {
        *line = new TWText(QString(), Tokens::typeCaption, Tokens::warning, this);
        (*line)->setWordWrap(true);
        column->addWidget(*line);
    }
    m_outcomeLine->setObjectName(QStringLiteral("outcomeLine"));
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, this);
    actions->addWidget(m_loader);
    m_recheck = new QPushButton(QStringLiteral("Check again"), this);
    m_recheck->setObjectName(slugId(m_kind, "recheck"));
    // The returned task is dropped here. A QCoro task starts at once and carries on without its
    // handle, so recheck() must itself cope with the card being deleted.
    connect(m_recheck, &QPushButton::clicked, this, [this] { recheck(); });
    actions->addWidget(m_recheck);
    column->addLayout(actions);
}

// The one place that writes state to the widgets. It reads everything afresh, so calling it again
// is harmless, and code that changes m_busy, m_outcome or m_error must call it afterwards for the
// change to show.
void CLIInstallRow::refresh()
{
    const CLIReadinessMap all = m_store.readiness();
    const std::optional<CLIReadiness> readiness
        = all.contains(m_kind) ? std::optional(all.value(m_kind)) : std::nullopt;
    const CLIInstallRowState state = cliInstallRowState(m_kind, readiness);
    const CLIStatusPill pill = cliStatusPill(readiness);
    m_status->setStatus(pill.text, pill.status);

    m_install.mark->setSymbol(state.installSymbol);
    // Mirrors the symbol's name in a dynamic property, where it can be read from the widget; keep
    // it in step with setSymbol().
    m_install.mark->setProperty("symbol", state.installSymbol);
    m_install.mark->setColor(state.installDone ? Tokens::success : Tokens::inkTertiary);
    m_installButton->setVisible(state.showInstall);

    const DynamicColor &signInTint = readiness == CLIReadiness::Ready ? Tokens::success
        : state.signInUnknown                                         ? Tokens::warning
                                                                      : Tokens::inkTertiary;
    m_signIn.mark->setSymbol(state.signInSymbol);
    m_signIn.mark->setProperty("symbol", state.signInSymbol);
    m_signIn.mark->setColor(signInTint);
    m_signInHint->setVisible(state.signInUnknown);
    m_signInButton->setVisible(state.showSignIn);

    // The sentence is worked out from the stored outcome on each refresh, and its line takes no
    // space when there is none.
    const std::optional<QString> outcome
        = CLIInstaller::notOnPathMessage(m_outcome, m_kind, m_loginShell);
    m_outcomeLine->setText(outcome.value_or(QString()));
    m_outcomeLine->setVisible(outcome.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    m_loader->setVisible(m_busy);
    m_recheck->setEnabled(!m_busy);
}

// Clears the previous error before trying, so a successful launch removes it. The callback runs
// before this returns, which is why callers may capture locals or this.
void CLIInstallRow::launch(const std::function<bool()> &open)
{
    m_error.reset();
    if (!open())
        m_error = openFailedText;
    refresh();
}

void CLIInstallRow::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Runs once at a time per card: a call made while busy returns without probing. The card may be
// destroyed during the wait, so no member is touched after it until the guarded pointer has been
// checked.
QCoro::Task<> CLIInstallRow::recheck()
{
    if (m_busy)
        co_return;
    QPointer<CLIInstallRow> self = this;
    // "Check again" is off while it runs, which takes the focus from it: it gets it back.
    const bool pressedHere = m_recheck->hasFocus();
    setBusy(true);
    // A copy in the coroutine's frame outlives the card, whereas m_kind would go with it while the
    // probe is still running.
    const QString kind = m_kind;
    co_await m_store.reprobe(kind);
    if (!self)
        co_return;
    // Read again after the wait, because the probe may have changed the store. A kind with no
    // entry does not count as still missing.
    const CLIReadinessMap all = m_store.readiness();
    const bool stillMissing = all.contains(m_kind) && all.value(m_kind) == CLIReadiness::Missing;
    // Replaces the outcome only when the installer reports one; otherwise the earlier outcome and
    // its message stay.
    if (const std::optional<CLIInstaller::Outcome> outcome
        = CLIInstaller::outcomeAfterReprobe(m_kind, stillMissing))
        m_outcome = outcome;
    // Must precede the focus call, since a disabled button cannot take the focus.
    setBusy(false);
    if (pressedHere)
        m_recheck->setFocus(Qt::OtherFocusReason);
}

ConnectCLIView::ConnectCLIView(CLIReadinessStore &store, ScriptConsole &console, HelpLinks &help,
                               TallowinKit::Sleeper &sleeper, Required<void()> onLookAround,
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
    // Caps the page at a readable width. In a viewport 1000 wide the margins leave 904, the
    // content takes 760 and the two stretches share 144, 72 each; in a narrow one the 100 to 1
    // stretch gives the content nearly all the width.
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
    // Looked up once and handed to each card, which passes it on when it words the not-on-PATH
    // message.
    const QString shell = loginShellPath();
    for (const QString &kind : rowKinds) {
        auto *row = new CLIInstallRow(kind, store, console, help, sleeper, shell, content);
        m_rows.append(row);
        rows->addWidget(row);
    }
    page->addLayout(rows);
    page->addStretch(1);
    // The scroll area takes ownership of the page here. Qt wants the widget's layout in place
    // before this call.
    setWidget(outer);

    // Cards do not listen to the store themselves, so a card made outside this loop would not
    // follow it. as_const keeps the loop from detaching the list.
    connect(&m_store, &CLIReadinessStore::readinessChanged, this, [this] {
        for (CLIInstallRow *row : std::as_const(m_rows))
            row->refresh();
        refreshHeader();
    });
    // Coming back to the application is when a tool may just have been installed or signed in to
    // elsewhere. A hidden screen skips the check, and the store decides whether its data is stale.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    m_store.refreshIfStale();
            });
    // Sets the first state, as the signal reports later changes only.
    refreshHeader();
}

// Null for a kind that has no card, so callers must check.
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
    // Showing the screen again does not start another full probe once the store has one.
    if (!m_store.hasProbed())
        m_store.refresh();
}

// One signed-out tool is enough to show the line, however ready the others are; with an empty map
// it stays hidden.
void ConnectCLIView::refreshHeader()
{
    bool signedOut = false;
    const CLIReadinessMap all = m_store.readiness();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        signedOut = signedOut || it.value() == CLIReadiness::SignedOut;
    m_almostThere->setVisible(signedOut);
}
