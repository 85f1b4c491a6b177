/*
 * Builds a modal dialog around one coding tool's readiness, read from a shared store that also
 * feeds other code. The constructor lays out the fixed parts once, and refresh() then derives the
 * texts, marks, visibility and height from the current readiness plus three pieces of local state:
 * busy, last outcome and last error. Button clicks go through launch() or recheck(), while changes
 * in the store arrive through readinessChanged(), and all three end in refresh(). The wording
 * lives in CLISetupText as plain functions of tool, readiness and persona names. The builders must
 * run before the first refresh(), which uses the widgets they create without checking for null.
 */
#include "ui/onboarding/cli_setup_sheet.h"

#include "agents/adapters/agent_client_texts.h"
#include "onboarding/script_console.h"
#include "onboarding/tool_scripts.h"
#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/onboarding/cli_step_preview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Shown when the function given to launch() returns false. "The command above" is the selectable
// text that buildStep() puts in the step's card.
const QString sheetOpenFailedText = QStringLiteral(
    "Couldn\u2019t open the window. Run the command above yourself, then choose Check again.");

// A rounded panel behind a step or the recast section.
class SheetPanel final : public QWidget
{
public:
    // The flags choose fill and outline separately: step cards are filled without an outline, the
    // recast section has both.
    SheetPanel(qreal radius, bool filled, bool stroked, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_filled(filled)
        , m_stroked(stroked)
    { }

    // Called on each refresh() through refreshStep(), so an unchanged value returns before a
    // repaint is scheduled.
    void setFilled(bool filled)
    {
        if (filled == m_filled)
            return;
        m_filled = filled;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are resolved while painting and not stored, so the next repaint picks up
        // whatever the tokens resolve to then.
        painter.setPen(m_stroked ? QPen(Tokens::hairline.resolve(this), 1) : Qt::NoPen);
        painter.setBrush(m_filled ? QBrush(Tokens::surface.resolve(this)) : Qt::NoBrush);
        // A 1-wide pen is centred on its path, so half of it would fall outside the widget. The
        // half-unit inset keeps it inside: a 100 by 40 panel draws its path from 0.5 to 99.5 and
        // from 0.5 to 39.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    qreal m_radius;
    bool m_filled;
    bool m_stroked;
};

// A warning-marked line; `text` is the label the row's text goes into.
QWidget *noticeRow(const QString &symbol, TWText *&text, const char *name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *mark = new TWSymbolView(symbol, 12, row);
    mark->setColor(Tokens::warning);
    layout->addWidget(mark, 0, Qt::AlignTop);
    // Writes through the reference into the caller's member, such as m_errorText. The label starts
    // empty and belongs to the row, so showing or hiding the row takes the text with it; refresh()
    // sets both.
    text = new TWText(QString(), Tokens::typeBody, Tokens::inkSecondary, row);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

// Builds object names of the form "setup.client.<slug>.install", so the same button has a
// different name for each tool's slug.
QString sheetSlugId(const QString &kind, const char *part)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(kind) + QLatin1Char('.')
        + QLatin1String(part);
}

} // namespace

namespace CLISetupText {

// An absent readiness compares unequal to both values, so a tool that has not been probed yet
// counts as not usable.
bool isUsable(std::optional<CLIReadiness> readiness)
{
    return readiness == CLIReadiness::Ready || readiness == CLIReadiness::UnknownAuth;
}

// Names the affected personas while the tool is not usable, and otherwise falls back to wording
// about the tool alone. With the tool missing, one name gives "Ana needs <tool>", two give "Ana
// and Bo need <tool>", and three give "3 of your team need <tool>".
QString title(const QString &kind, std::optional<CLIReadiness> readiness,
              const QStringList &affectedNames)
{
    const QString tool = clientDisplayName(kind);
    if (!isUsable(readiness) && !affectedNames.isEmpty()) {
        // The pair holds the singular and the plural form. Signing in is the starting choice,
        // which Missing and CannotRun replace below.
        std::pair<QString, QString> verb {QStringLiteral("needs you to sign in to"),
                                          QStringLiteral("need you to sign in to")};
        if (readiness == CLIReadiness::Missing)
            verb = {QStringLiteral("needs"), QStringLiteral("need")};
        else if (readiness == CLIReadiness::CannotRun)
            verb = {QStringLiteral("can\u2019t run"), QStringLiteral("can\u2019t run")};
        const qsizetype n = affectedNames.size();
        if (n == 1)
            return affectedNames[0] + QLatin1Char(' ') + verb.first + QLatin1Char(' ') + tool;
        if (n == 2)
            return affectedNames[0] + QStringLiteral(" and ") + affectedNames[1] + QLatin1Char(' ')
                + verb.second + QLatin1Char(' ') + tool;
        // From three names on, the count stands in for the names, which keeps the title's length
        // independent of the team's size.
        return QString::number(n) + QStringLiteral(" of your team ") + verb.second
            + QLatin1Char(' ') + tool;
    }
    if (readiness == CLIReadiness::CannotRun)
        return tool + QStringLiteral(" can\u2019t run on this computer");
    if (readiness == CLIReadiness::Missing)
        return QStringLiteral("Set up ") + tool;
    return QStringLiteral("Sign in to ") + tool;
}

QString description(const QString &kind, std::optional<CLIReadiness> readiness)
{
    // Must come before the switch, which dereferences the optional.
    if (!readiness)
        return QStringLiteral("Checking what this computer has\u2026");
    const QString tool = clientDisplayName(kind);
    switch (*readiness) {
    case CLIReadiness::Missing:
        return tool
            + QStringLiteral(" isn\u2019t installed on this computer, so a persona cast on it "
                             "would launch into nothing.");
    case CLIReadiness::SignedOut:
        return tool
            + QStringLiteral(" is installed, but it has no account signed in. An agent launched on "
                             "it stops at the login prompt \u2014 in a window nobody is watching "
                             "\u2014 and waits there.");
    case CLIReadiness::Ready:
        return tool + QStringLiteral(" is ready \u2014 personas cast on it can run here.");
    case CLIReadiness::UnknownAuth:
        return tool
            + QStringLiteral(
                   " is installed. Dizuri couldn\u2019t read its sign-in status, so it is "
                   "treated as usable \u2014 sign in below if an agent stalls at a login "
                   "prompt.");
    // Leaves the switch for the return after it, so the function still ends in a return on this
    // path.
    case CLIReadiness::CannotRun:
        break;
    }
    return tool
        + QStringLiteral(
               " is installed, but it can\u2019t run on this computer \u2014 its launcher "
               "stops before it starts, usually because a tool on its path was built "
               "for a different kind of computer. Signing in will not help; see what it "
               "needs below.");
}

// Ready and an unknown readiness have no help page, and refreshHelpLink() then shows no link.
std::optional<HelpSurface> helpSurface(std::optional<CLIReadiness> readiness)
{
    if (readiness == CLIReadiness::Missing)
        return HelpSurface::SetupCLIMissing;
    if (readiness == CLIReadiness::SignedOut)
        return HelpSurface::SetupCLISignedOut;
    if (readiness == CLIReadiness::UnknownAuth)
        return HelpSurface::SetupCLIUnverified;
    if (readiness == CLIReadiness::CannotRun)
        return HelpSurface::SetupCLICannotRun;
    return std::nullopt;
}

} // namespace CLISetupText

// Services holds references, so the store, console, help links, recipes and sleeper must outlive
// the sheet. The persona list is taken by value and is the sheet's own snapshot.
CLISetupSheet::CLISetupSheet(QString kind, Required<void()> onReady,
                             QList<AgentRecipe> blockedPersonas, Required<void()> onClose,
                             Services services, QWidget *parent)
    : QDialog(parent)
    , m_kind(std::move(kind))
    , m_onReady(std::move(onReady))
    , m_blocked(std::move(blockedPersonas))
    , m_onClose(std::move(onClose))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("cliSetupSheet"));
    setModal(true);
    // Reads the member because the parameter of the same meaning was moved from in the initialiser
    // list.
    setWindowTitle(clientDisplayName(m_kind));
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    // The content takes the viewport's width, so long texts wrap instead of running sideways; that
    // is why the horizontal bar can be off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);
    layout->addWidget(buildFooter());
    // Seeds the comparison in readinessChanged(). A sheet opened on a tool that is already ready
    // therefore sees no change when the store repeats that value, and does not call m_onReady.
    m_lastReadiness = readiness();
    // A preview opens by itself where its step's button shows when the sheet appears.
    const std::optional<CLIReadiness> r = m_lastReadiness;
    // Both previews must exist before buildSteps(), which puts them into the step cards. They
    // start as children of the dialog and move under the card's panel when added to its layout.
    m_installPreview
        = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::Install,
                                 CLIInstaller::installCommand(m_kind) && r == CLIReadiness::Missing,
                                 m_services.sleeper, this);
    // Unlike installing, this step applies to two states, since an unreadable sign-in status still
    // offers the sign-in button. If readiness is unknown at this point, neither preview is told to
    // open.
    m_signInPreview = new CLIStepPreviewView(
        m_kind, CLIStepPreviewView::PreviewStep::SignIn,
        signInCommand(m_kind) && (r == CLIReadiness::SignedOut || r == CLIReadiness::UnknownAuth),
        m_services.sleeper, this);
    // Created without a parent, but before the builders, which use it as the parent of their
    // widgets. setWidget() below hands it to the scroll area, once its layout is filled.
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(32, 32, 32, 12);
    column->setSpacing(24);
    buildHeader(column);
    buildSteps(column);
    buildNotices(column);
    buildRecast(column);
    column->addStretch(1);
    m_scroll->setWidget(m_content);
    // Connected with the sheet as receiver, so the connection ends with the sheet even though the
    // store lives on.
    connect(&m_services.store, &CLIReadinessStore::readinessChanged, this,
            &CLISetupSheet::readinessChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Coming back from the console window or a browser makes the application active
                // again, which triggers a new probe without a click. A hidden sheet does not
                // probe.
                if (state == Qt::ApplicationActive && isVisible())
                    recheck();
            });
    // The builders leave titles, marks and notices empty or in their default state; this first
    // pass fills them and sets the height.
    refresh();
}

std::optional<CLIReadiness> CLISetupSheet::readiness() const
{
    const CLIReadinessMap all = m_services.store.readiness();
    // The presence check keeps "no result yet" apart from a real state, because value() alone
    // would return a default for a tool that has no entry.
    return all.contains(m_kind) ? std::optional(all.value(m_kind)) : std::nullopt;
}

QList<AgentRecipe> CLISetupSheet::affectedPersonas() const
{
    QList<AgentRecipe> affected;
    for (const AgentRecipe &persona : m_blocked)
        if (PersonaReadiness::toolKind(persona) == m_kind)
            affected.append(persona);
    return affected;
}

// A parent window 900 high gives 740. Without a window, a screen with 1080 available gives 920,
// and without a screen the result is 640. A small window can give a tiny or negative number, which
// refresh() raises to at least 120.
int CLISetupSheet::availableHeight(const QWidget *window)
{
    if (window)
        return window->height() - 160;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().height() - 160;
    return 640;
}

void CLISetupSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Hiding and showing the dialog again brings further show events; only the first may start a
    // probe. Results the store already has are used as they are.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_services.store.hasProbed())
        m_services.store.refresh();
}

// Calls m_onReady at most once in the sheet's life. SignedOut to Ready calls it; a later drop to
// SignedOut and return to Ready updates the sheet but does not call it again.
void CLISetupSheet::readinessChanged()
{
    const std::optional<CLIReadiness> now = readiness();
    const bool changed = now != m_lastReadiness;
    m_lastReadiness = now;
    refresh();
    // The callback comes last, after the state is stored, the widgets are updated and the flag is
    // set, so a change that arrives during the callback cannot announce a second time.
    if (changed && CLISetupText::isUsable(now) && !m_announcedReady) {
        m_announcedReady = true;
        m_onReady();
    }
}

// Runs `open` before returning, so an error from an earlier attempt is cleared first and a new one
// is visible as soon as the click is handled. An error stays on show until the next launch;
// recheck() does not clear it.
void CLISetupSheet::launch(const std::function<bool()> &open)
{
    m_error.reset();
    if (!open())
        m_error = sheetOpenFailedText;
    refresh();
}

QCoro::Task<> CLISetupSheet::recheck()
{
    // The sheet can be destroyed while the probe is awaited. The guarded pointer becomes null
    // then, and the coroutine ends without touching a member.
    QPointer<CLISetupSheet> self = this;
    // "Check again" is off while it runs, which takes the focus from it: it gets it back.
    const bool pressedHere = m_again->hasFocus();
    // The refresh that follows turns the button off and shows the loader, before the coroutine can
    // be suspended.
    m_busy = true;
    refresh();
    // A copy in the coroutine's own frame, so the name stays valid during the wait whatever
    // happens to the sheet.
    const QString kind = m_kind;
    co_await m_services.store.reprobe(kind);
    if (!self)
        co_return;
    // Read again after the wait, since the probe may have changed the store's entry.
    const std::optional<CLIReadiness> now = readiness();
    // A probe that yields no outcome leaves the earlier one in place, so its notice does not
    // vanish because of an inconclusive result.
    if (const std::optional<CLIInstaller::Outcome> outcome
        = CLIInstaller::outcomeAfterReprobe(m_kind, now == CLIReadiness::Missing))
        m_outcome = outcome;
    m_busy = false;
    // Has to run before the focus is given back: a disabled button cannot take it, and this call
    // enables it.
    refresh();
    if (pressedHere)
        m_again->setFocus(Qt::OtherFocusReason);
}

// The buttons sit outside the scroll area, so they stay in view however long the content is.
QWidget *CLISetupSheet::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(32, 8, 32, 32);
    buttons->setSpacing(8);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, footer);
    buttons->addWidget(m_loader);
    buttons->addStretch(1);
    m_again = new QPushButton(QStringLiteral("Check again"), footer);
    m_again->setObjectName(sheetSlugId(m_kind, "recheck"));
    // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
    // being awaited.
    connect(m_again, &QPushButton::clicked, this, [this] { recheck(); });
    buttons->addWidget(m_again);
    m_primary = new QPushButton(footer);
    m_primary->setObjectName(QStringLiteral("setup.later"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { m_onClose(); });
    buttons->addWidget(m_primary);
    return footer;
}

void CLISetupSheet::refreshFooter(bool usable)
{
    m_loader->setVisible(m_busy);
    m_again->setEnabled(!m_busy);
    m_primary->setText(usable ? QStringLiteral("Done") : QStringLiteral("Close"));
}

void CLISetupSheet::buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    m_badge = new TWSymbolView(QString(), 20, m_content);
    m_badge->setColor(Tokens::accent);
    m_badge->setFixedSize(44, 44);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    // Kept as a member because refreshHelpLink() later adds the link at its end, below the
    // description.
    m_headerTexts = new QVBoxLayout;
    m_headerTexts->setSpacing(8);
    m_title = new TWText(QString(), Tokens::typeTitle3, Tokens::ink, m_content);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setWordWrap(true);
    m_headerTexts->addWidget(m_title);
    m_description = new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary, m_content);
    m_description->setObjectName(QStringLiteral("sheetDescription"));
    m_description->setWordWrap(true);
    m_headerTexts->addWidget(m_description);
    header->addLayout(m_headerTexts, 1);
    column->addLayout(header);
}

// Makes one card with its mark, texts, button and preview, and returns pointers to the parts that
// refreshStep() updates. The widgets belong to the panel, so the returned struct owns nothing and
// can be copied.
CLISetupSheet::SheetStep CLISetupSheet::buildStep(QVBoxLayout *steps, const QString &title,
                                                  const std::optional<QString> &command,
                                                  CLIStepPreviewView *preview)
{
    SheetStep step;
    auto *panel = new SheetPanel(16, true, false, m_content);
    step.panel = panel;
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(16, 12, 16, 12);
    inner->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    step.mark = new TWSymbolView(QString(), 17, panel);
    step.mark->setObjectName(QStringLiteral("stepSymbol"));
    line->addWidget(step.mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    step.name = new TWText(title, Tokens::typeCallout, Tokens::ink, panel);
    step.name->setWeight(QFont::DemiBold);
    texts->addWidget(step.name);
    // A tool without a command for this step gets a card with no command line, and refresh() keeps
    // its button hidden.
    if (command) {
        auto *commandLine = new TWText(*command, Tokens::typeMono, Tokens::inkTertiary, panel);
        // Lets the user copy the command and run it by hand, as the message for a failed launch
        // asks.
        commandLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
        commandLine->setWordWrap(true);
        texts->addWidget(commandLine);
    }
    line->addLayout(texts, 1);
    line->addSpacing(8);
    step.button = new QPushButton(panel);
    step.button->setDefault(true);
    line->addWidget(step.button);
    inner->addLayout(line);
    // Without a command the preview shows nothing.
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(32, 0, 0, 0);
    indent->addWidget(preview);
    inner->addLayout(indent);
    steps->addWidget(panel);
    return step;
}

void CLISetupSheet::buildSteps(QVBoxLayout *column)
{
    const QString tool = clientDisplayName(m_kind);
    auto *steps = new QVBoxLayout;
    steps->setSpacing(8);
    m_installStep = buildStep(steps, QStringLiteral("Install ") + tool,
                              CLIInstaller::installCommand(m_kind), m_installPreview);
    m_installStep.button->setText(QStringLiteral("Install"));
    m_installStep.button->setObjectName(sheetSlugId(m_kind, "install"));
    connect(m_installStep.button, &QPushButton::clicked, this, [this] {
        // The inner function is called within launch() itself, so capturing the sheet is enough
        // here. What it returns decides whether the error notice appears.
        launch([this] {
            return CLIInstaller::openInstallScript(
                m_kind, [this](const QString &name, const QString &script) {
                    return openCommandScript(m_services.console, name, script);
                });
        });
    });
    m_signInStep = buildStep(steps, QStringLiteral("Sign in to ") + tool, signInCommand(m_kind),
                             m_signInPreview);
    m_signInStep.button->setText(QStringLiteral("Sign in"));
    m_signInStep.button->setObjectName(sheetSlugId(m_kind, "signIn"));
    connect(m_signInStep.button, &QPushButton::clicked, this,
            [this] { launch([this] { return openSignInScript(m_services.console, m_kind); }); });
    column->addLayout(steps);
}

void CLISetupSheet::buildNotices(QVBoxLayout *column)
{
    // The hint and the two notices are all created up front; refresh() decides which of them show.
    m_hint = new QWidget(m_content);
    auto *hint = new QHBoxLayout(m_hint);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(8);
    auto *mark = new TWSymbolView(QStringLiteral("terminal"), 14, m_hint);
    mark->setColor(Tokens::inkTertiary);
    hint->addWidget(mark, 0, Qt::AlignTop);
    auto *text = new TWText(
        QStringLiteral("This opens a window and runs the command for you \u2014 some tools "
                       "finish signing in through your browser. Come back to Dizuri when "
                       "you\u2019re done and it picks up the change on its own."),
        Tokens::typeBody, Tokens::inkTertiary, m_hint);
    text->setObjectName(QStringLiteral("sheetHint"));
    text->setWordWrap(true);
    hint->addWidget(text, 1);
    column->addWidget(m_hint);
    m_outcomeNotice
        = noticeRow(QStringLiteral("info.circle"), m_outcomeText, "outcomeNotice", m_content);
    column->addWidget(m_outcomeNotice);
    m_errorNotice = noticeRow(QStringLiteral("exclamationmark.triangle"), m_errorText,
                              "errorNotice", m_content);
    column->addWidget(m_errorNotice);
}

void CLISetupSheet::buildRecast(QVBoxLayout *column)
{
    m_recast = new SheetPanel(12, true, true, m_content);
    m_recast->setObjectName(QStringLiteral("recastSection"));
    auto *inner = new QVBoxLayout(m_recast);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->setSpacing(8);
    auto *heading = new TWText(QStringLiteral("Or run them on a coding tool you already have"),
                               Tokens::typeCallout, Tokens::ink, m_recast);
    heading->setWeight(QFont::DemiBold);
    inner->addWidget(heading);
    auto *explain = new TWText(
        QStringLiteral("A persona isn\u2019t tied to a coding tool \u2014 its character, model "
                       "preference and stats travel. Memory never does, and never did: every "
                       "wake is a fresh session."),
        Tokens::typeBody, Tokens::inkTertiary, m_recast);
    explain->setWordWrap(true);
    inner->addWidget(explain);
    // Left empty here. refreshRecast() fills it when the section is offered, and clears just this
    // layout, so the heading and explanation stay.
    m_recastRows = new QVBoxLayout;
    m_recastRows->setSpacing(8);
    inner->addLayout(m_recastRows);
    column->addWidget(m_recast);
}

void CLISetupSheet::refreshRecast(const QList<AgentRecipe> &affected)
{
    // The rows are made again only when the personas or the tools they could move to change.
    const CLIReadinessMap all = m_services.store.readiness();
    QList<std::pair<AgentRecipe, QStringList>> rows;
    for (const AgentRecipe &persona : affected)
        rows.append({persona, PersonaReadiness::recastOptions(persona, all, true)});
    // A comparable summary of what the rows display: the persona's id and name, with the tools on
    // offer. Renaming a persona or gaining a ready tool changes it; an unrelated store change does
    // not.
    QList<std::pair<QString, QStringList>> key;
    for (const auto &[persona, options] : rows)
        key.append({persona.id + QLatin1Char('\n') + persona.name, options});
    // Keeps existing buttons, and any focus on them, through refreshes that change nothing here.
    // The stored key starts empty and this method is called with at least one persona, so the
    // first call always builds the rows.
    if (key == m_recastShown)
        return;
    m_recastShown = key;
    // Deletion waits for the event loop, so a button whose click led here would not be destroyed
    // while still handling it.
    clearLayout(*m_recastRows, ClearedWidgets::DeleteLater);
    for (const auto &[persona, options] : rows) {
        if (options.isEmpty()) {
            auto *none = new TWText(persona.name
                                        + QStringLiteral(" \u2014 no other coding tool is ready "
                                                         "on this computer yet."),
                                    Tokens::typeBody, Tokens::inkTertiary, m_recast);
            none->setWordWrap(true);
            m_recastRows->addWidget(none);
            continue;
        }
        auto *row = new QWidget(m_recast);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new TWText(persona.name, Tokens::typeCallout, Tokens::inkSecondary, row));
        line->addStretch(1);
        for (const QString &option : options) {
            auto *use = new QPushButton(QStringLiteral("Use ") + clientDisplayName(option), row);
            use->setObjectName(QStringLiteral("recast.") + persona.id + QLatin1Char('.') + option);
            // Both values are captured by copy because `rows` is gone once this method returns,
            // long before a click. The named capture also turns the structured binding into an
            // ordinary variable.
            connect(use, &QPushButton::clicked, this, [this, persona = persona, option] {
                // Changes the tool on a copy, so the saved recipe keeps the persona's id and other
                // fields while the sheet's own list stays as it was.
                AgentRecipe copy = persona;
                copy.kind = option;
                m_services.recipes.saveCustom(copy);
            });
            line->addWidget(use);
        }
        m_recastRows->addWidget(row);
    }
}

void CLISetupSheet::refreshHelpLink(std::optional<CLIReadiness> readiness)
{
    const std::optional<HelpSurface> surface = CLISetupText::helpSurface(readiness);
    if (m_helpLinkBuilt && surface == m_helpSurface)
        return;
    m_helpLinkBuilt = true;
    m_helpSurface = surface;
    // On the first pass this is null and the delete does nothing. Later, deleting the widget also
    // takes it out of the header's layout, so no empty slot remains.
    delete m_helpLink;
    m_helpLink = surface
        ? m_services.help.makeLink(*surface, QStringLiteral("What does this mean?"), m_content)
        : nullptr;
    if (m_helpLink)
        m_headerTexts->addWidget(m_helpLink, 0, Qt::AlignLeft);
}

void CLISetupSheet::refreshStep(SheetStep &step, const QString &symbol, const DynamicColor &tint,
                                bool done, bool offersButton)
{
    // The cast relies on buildStep() storing a SheetPanel in this field; the header declares a
    // plain QWidget because the panel class is local to this source. A finished step loses its
    // fill and its name is dimmed, which draws the eye to the open one.
    static_cast<SheetPanel *>(step.panel)->setFilled(!done);
    step.mark->setSymbol(symbol);
    // Mirrors the symbol under a name that can be read back through Qt's property system.
    step.mark->setProperty("symbol", symbol);
    step.mark->setColor(tint);
    step.name->setColor(done ? Tokens::inkSecondary : Tokens::ink);
    step.button->setVisible(offersButton);
}

// Safe to repeat at any time, as it works from current state and not from what was shown before.
// Readiness is read once at the top so that all parts of the sheet agree.
void CLISetupSheet::refresh()
{
    const std::optional<CLIReadiness> r = readiness();
    const bool usable = CLISetupText::isUsable(r);
    const QList<AgentRecipe> affected = affectedPersonas();
    QStringList names;
    for (const AgentRecipe &persona : affected)
        names.append(persona.name);

    m_badge->setSymbol(r == CLIReadiness::Missing ? QStringLiteral("arrow.down.circle")
                                                  : QStringLiteral("person.badge.key"));
    m_title->setText(CLISetupText::title(m_kind, r, names));
    m_description->setText(CLISetupText::description(m_kind, r));
    refreshHelpLink(r);

    const std::optional<QString> install = CLIInstaller::installCommand(m_kind);
    // Any known state other than Missing means the tool was found, so SignedOut and CannotRun tick
    // this step too. An unknown readiness leaves it pending, with no button.
    const bool installDone = r && *r != CLIReadiness::Missing;
    refreshStep(m_installStep,
                setupStepSymbol(1, installDone ? SetupStepMark::Done : SetupStepMark::Pending),
                installDone ? Tokens::success : Tokens::accent, installDone,
                install && r == CLIReadiness::Missing);
    const std::optional<QString> signIn = signInCommand(m_kind);
    // Ready ticks the step and UnknownAuth gets its own mark in the warning colour. Missing,
    // SignedOut, CannotRun and unknown all read as pending, but of those only SignedOut offers the
    // button.
    const SetupStepMark signInMark = r == CLIReadiness::Ready ? SetupStepMark::Done
        : r == CLIReadiness::UnknownAuth                      ? SetupStepMark::Unknown
                                                              : SetupStepMark::Pending;
    refreshStep(m_signInStep, setupStepSymbol(2, signInMark),
                signInMark == SetupStepMark::Done          ? Tokens::success
                    : signInMark == SetupStepMark::Unknown ? Tokens::warning
                                                           : Tokens::accent,
                signInMark == SetupStepMark::Done,
                signIn && (r == CLIReadiness::SignedOut || r == CLIReadiness::UnknownAuth));

    m_hint->setVisible(!usable && (install || signIn));
    // Depends on the stored outcome of the last conclusive recheck, so the notice can persist
    // across refreshes caused by the store.
    const std::optional<QString> advice
        = CLIInstaller::notOnPathMessage(m_outcome, m_kind, m_services.loginShell);
    m_outcomeText->setText(advice.value_or(QString()));
    m_outcomeNotice->setVisible(advice.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_errorNotice->setVisible(m_error.has_value());
    const bool offersRecast = !affected.isEmpty() && !usable;
    m_recast->setVisible(offersRecast);
    // Skipped while the section is hidden. Its old rows and key remain, and are compared again
    // when it next appears.
    if (offersRecast)
        refreshRecast(affected);

    refreshFooter(usable);
    // Short content gives a short sheet; long content scrolls inside one that fits the window.
    m_content->layout()->activate();
    // Measured after the layout is activated, so the hint reflects the texts and visibility set
    // above. Content 500 high in a window of 900 gets 500; content 1000 high gets 740 and scrolls;
    // in a window of 200 the limit is 120, not 40.
    const int natural = m_content->sizeHint().height();
    m_scroll->setFixedHeight(std::min(natural, std::max(120, availableHeight(parentWidget()))));
}
