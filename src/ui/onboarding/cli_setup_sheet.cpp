#include "ui/onboarding/cli_setup_sheet.h"

#include "agents/adapters/agent_client_texts.h"
#include "onboarding/script_console.h"
#include "onboarding/tool_scripts.h"
#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"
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
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString sheetOpenFailedText = QStringLiteral(
    "Couldn\u2019t open the window. Run the command above yourself, then choose Check again.");

// A rounded panel behind a step or the recast section.
class SheetPanel final : public QWidget
{
public:
    SheetPanel(qreal radius, bool filled, bool stroked, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_filled(filled)
        , m_stroked(stroked)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_stroked ? QPen(Tokens::hairline.resolve(this), 1) : Qt::NoPen);
        painter.setBrush(m_filled ? QBrush(Tokens::surface.resolve(this)) : Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    qreal m_radius;
    bool m_filled;
    bool m_stroked;
};

QWidget *noticeRow(const QString &symbol, const QString &text, const char *name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *mark = new TWSymbolView(symbol, 12, row);
    mark->setColor(Tokens::warning);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto *label = new TWText(text, Tokens::typeBody, Tokens::inkSecondary, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

QString sheetSlugId(const QString &kind, const char *part)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(kind) + QLatin1Char('.')
        + QLatin1String(part);
}

} // namespace

namespace CLISetupText {

bool isUsable(std::optional<CLIReadiness> readiness)
{
    return readiness == CLIReadiness::Ready || readiness == CLIReadiness::UnknownAuth;
}

QString title(const QString &kind, std::optional<CLIReadiness> readiness,
              const QStringList &affectedNames)
{
    const QString tool = clientDisplayName(kind);
    if (!isUsable(readiness) && !affectedNames.isEmpty()) {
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

std::optional<HelpSurface> helpSurface(std::optional<CLIReadiness> readiness)
{
    if (readiness == CLIReadiness::Missing)
        return HelpSurface::setupCLIMissing;
    if (readiness == CLIReadiness::SignedOut)
        return HelpSurface::setupCLISignedOut;
    if (readiness == CLIReadiness::UnknownAuth)
        return HelpSurface::setupCLIUnverified;
    if (readiness == CLIReadiness::CannotRun)
        return HelpSurface::setupCLICannotRun;
    return std::nullopt;
}

} // namespace CLISetupText

CLISetupSheet::CLISetupSheet(QString kind, std::function<void()> onReady,
                             QList<AgentRecipe> blockedPersonas, std::function<void()> onClose,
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
    setWindowTitle(clientDisplayName(m_kind));
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);
    m_footer = new QWidget(this);
    layout->addWidget(m_footer);
    m_lastReadiness = readiness();
    // A preview opens by itself where its step's button shows when the sheet appears.
    const std::optional<CLIReadiness> r = m_lastReadiness;
    m_installPreview
        = new CLIStepPreviewView(m_kind, CLIStepPreviewView::PreviewStep::install,
                                 CLIInstaller::installCommand(m_kind) && r == CLIReadiness::Missing,
                                 m_services.sleeper, this);
    m_signInPreview = new CLIStepPreviewView(
        m_kind, CLIStepPreviewView::PreviewStep::signIn,
        signInCommand(m_kind) && (r == CLIReadiness::SignedOut || r == CLIReadiness::UnknownAuth),
        m_services.sleeper, this);
    connect(&m_services.store, &CLIReadinessStore::readinessChanged, this,
            &CLISetupSheet::readinessChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    recheck();
            });
    rebuild();
}

std::optional<CLIReadiness> CLISetupSheet::readiness() const
{
    const CLIReadinessMap all = m_services.store.readiness();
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
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_services.store.hasProbed())
        m_services.store.refresh();
}

void CLISetupSheet::readinessChanged()
{
    const std::optional<CLIReadiness> now = readiness();
    const bool changed = now != m_lastReadiness;
    m_lastReadiness = now;
    rebuild();
    if (changed && CLISetupText::isUsable(now) && !m_announcedReady) {
        m_announcedReady = true;
        m_onReady();
    }
}

void CLISetupSheet::launch(const std::function<bool()> &open)
{
    m_error.reset();
    if (!open())
        m_error = sheetOpenFailedText;
    rebuild();
}

QCoro::Task<> CLISetupSheet::recheck()
{
    QPointer<CLISetupSheet> self = this;
    m_busy = true;
    rebuild();
    const QString kind = m_kind;
    co_await m_services.store.reprobe(kind);
    if (!self)
        co_return;
    const std::optional<CLIReadiness> now = readiness();
    if (const std::optional<CLIInstaller::Outcome> outcome
        = CLIInstaller::outcomeAfterReprobe(m_kind, now == CLIReadiness::Missing))
        m_outcome = outcome;
    m_busy = false;
    rebuild();
}

void CLISetupSheet::rebuild()
{
    const std::optional<CLIReadiness> r = readiness();
    const bool usable = CLISetupText::isUsable(r);
    const QList<AgentRecipe> affected = affectedPersonas();
    QStringList names;
    for (const AgentRecipe &persona : affected)
        names.append(persona.name);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 12);
    column->setSpacing(24);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    auto *badge = new TWSymbolView(r == CLIReadiness::Missing ? QStringLiteral("arrow.down.circle")
                                                              : QStringLiteral("person.badge.key"),
                                   20, content);
    badge->setColor(Tokens::accent);
    badge->setFixedSize(44, 44);
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *title = new TWText(CLISetupText::title(m_kind, r, names), Tokens::typeTitle3, Tokens::ink,
                             content);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *description = new TWText(CLISetupText::description(m_kind, r), Tokens::typeCallout,
                                   Tokens::inkSecondary, content);
    description->setObjectName(QStringLiteral("sheetDescription"));
    description->setWordWrap(true);
    texts->addWidget(description);
    if (const std::optional<HelpSurface> surface = CLISetupText::helpSurface(r))
        if (QWidget *link
            = m_services.help.makeLink(*surface, QStringLiteral("What does this mean?"), content))
            texts->addWidget(link, 0, Qt::AlignLeft);
    header->addLayout(texts, 1);
    column->addLayout(header);

    // Steps.
    const QString tool = clientDisplayName(m_kind);
    auto *steps = new QVBoxLayout;
    steps->setSpacing(8);
    const auto card = [&](const QString &symbol, const DynamicColor &tint, bool done,
                          const QString &stepTitle, const std::optional<QString> &command,
                          QPushButton *button, CLIStepPreviewView *preview) {
        auto *panel = new SheetPanel(16, !done, false, content);
        auto *inner = new QVBoxLayout(panel);
        inner->setContentsMargins(16, 12, 16, 12);
        inner->setSpacing(8);
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *mark = new TWSymbolView(symbol, 17, panel);
        mark->setObjectName(QStringLiteral("stepSymbol"));
        mark->setProperty("symbol", symbol);
        mark->setColor(tint);
        line->addWidget(mark);
        auto *stepTexts = new QVBoxLayout;
        stepTexts->setSpacing(4);
        auto *name = new TWText(stepTitle, Tokens::typeCallout,
                                done ? Tokens::inkSecondary : Tokens::ink, panel);
        name->setWeight(QFont::DemiBold);
        stepTexts->addWidget(name);
        if (command) {
            auto *commandLine = new TWText(*command, Tokens::typeMono, Tokens::inkTertiary, panel);
            commandLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
            commandLine->setWordWrap(true);
            stepTexts->addWidget(commandLine);
        }
        line->addLayout(stepTexts, 1);
        line->addSpacing(8);
        if (button) {
            button->setParent(panel);
            line->addWidget(button);
        }
        inner->addLayout(line);
        // Moved into the new card, state and all; without a command it shows nothing.
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(32, 0, 0, 0);
        indent->addWidget(preview);
        inner->addLayout(indent);
        steps->addWidget(panel);
    };

    const std::optional<QString> install = CLIInstaller::installCommand(m_kind);
    const bool installDone = r && *r != CLIReadiness::Missing;
    QPushButton *installButton = nullptr;
    if (install && r == CLIReadiness::Missing) {
        installButton = new QPushButton(QStringLiteral("Install"));
        installButton->setObjectName(sheetSlugId(m_kind, "install"));
        installButton->setDefault(true);
        connect(installButton, &QPushButton::clicked, this, [this] {
            launch([this] {
                return CLIInstaller::openInstallScript(
                    m_kind, [this](const QString &name, const QString &script) {
                        return openCommandScript(m_services.console, name, script);
                    });
            });
        });
    }
    card(setupStepSymbol(1, installDone ? SetupStepMark::done : SetupStepMark::pending),
         installDone ? Tokens::success : Tokens::accent, installDone,
         QStringLiteral("Install ") + tool, install, installButton, m_installPreview);

    const std::optional<QString> signIn = signInCommand(m_kind);
    const SetupStepMark signInMark = r == CLIReadiness::Ready ? SetupStepMark::done
        : r == CLIReadiness::UnknownAuth                      ? SetupStepMark::unknown
                                                              : SetupStepMark::pending;
    QPushButton *signInButton = nullptr;
    if (signIn && (r == CLIReadiness::SignedOut || r == CLIReadiness::UnknownAuth)) {
        signInButton = new QPushButton(QStringLiteral("Sign in"));
        signInButton->setObjectName(sheetSlugId(m_kind, "signIn"));
        signInButton->setDefault(true);
        connect(signInButton, &QPushButton::clicked, this, [this] {
            launch([this] { return openSignInScript(m_services.console, m_kind); });
        });
    }
    card(setupStepSymbol(2, signInMark),
         signInMark == SetupStepMark::done          ? Tokens::success
             : signInMark == SetupStepMark::unknown ? Tokens::warning
                                                    : Tokens::accent,
         signInMark == SetupStepMark::done, QStringLiteral("Sign in to ") + tool, signIn,
         signInButton, m_signInPreview);
    column->addLayout(steps);

    if (!usable && (install || signIn)) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(8);
        auto *mark = new TWSymbolView(QStringLiteral("terminal"), 14, content);
        mark->setColor(Tokens::inkTertiary);
        hint->addWidget(mark, 0, Qt::AlignTop);
        auto *text = new TWText(
            QStringLiteral("This opens a window and runs the command for you \u2014 some tools "
                           "finish signing in through your browser. Come back to Dizuri when "
                           "you\u2019re done and it picks up the change on its own."),
            Tokens::typeBody, Tokens::inkTertiary, content);
        text->setObjectName(QStringLiteral("sheetHint"));
        text->setWordWrap(true);
        hint->addWidget(text, 1);
        column->addLayout(hint);
    }
    if (const std::optional<QString> advice
        = CLIInstaller::notOnPathMessage(m_outcome, m_kind, m_services.loginShell))
        column->addWidget(
            noticeRow(QStringLiteral("info.circle"), *advice, "outcomeNotice", content));
    if (m_error)
        column->addWidget(noticeRow(QStringLiteral("exclamationmark.triangle"), *m_error,
                                    "errorNotice", content));

    if (!affected.isEmpty() && !usable) {
        auto *recast = new SheetPanel(12, true, true, content);
        recast->setObjectName(QStringLiteral("recastSection"));
        auto *inner = new QVBoxLayout(recast);
        inner->setContentsMargins(12, 12, 12, 12);
        inner->setSpacing(8);
        auto *heading = new TWText(QStringLiteral("Or run them on a coding tool you already have"),
                                   Tokens::typeCallout, Tokens::ink, recast);
        heading->setWeight(QFont::DemiBold);
        inner->addWidget(heading);
        auto *explain = new TWText(
            QStringLiteral("A persona isn\u2019t tied to a coding tool \u2014 its character, model "
                           "preference and stats travel. Memory never does, and never did: every "
                           "wake is a fresh session."),
            Tokens::typeBody, Tokens::inkTertiary, recast);
        explain->setWordWrap(true);
        inner->addWidget(explain);
        const CLIReadinessMap all = m_services.store.readiness();
        for (const AgentRecipe &persona : affected) {
            const QStringList options = PersonaReadiness::recastOptions(persona, all, true);
            if (options.isEmpty()) {
                auto *none
                    = new TWText(persona.name
                                     + QStringLiteral(" \u2014 no other coding tool is ready "
                                                      "on this computer yet."),
                                 Tokens::typeBody, Tokens::inkTertiary, recast);
                none->setWordWrap(true);
                inner->addWidget(none);
                continue;
            }
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(
                new TWText(persona.name, Tokens::typeCallout, Tokens::inkSecondary, recast));
            row->addStretch(1);
            for (const QString &option : options) {
                auto *use
                    = new QPushButton(QStringLiteral("Use ") + clientDisplayName(option), recast);
                use->setObjectName(QStringLiteral("recast.") + persona.id + QLatin1Char('.')
                                   + option);
                connect(use, &QPushButton::clicked, this, [this, persona, option] {
                    AgentRecipe copy = persona;
                    copy.kind = option;
                    m_services.recipes.saveCustom(copy);
                });
                row->addWidget(use);
            }
            inner->addLayout(row);
        }
        column->addWidget(recast);
    }
    column->addStretch(1);

    // Footer.
    auto *footer = new QWidget(this);
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(32, 8, 32, 32);
    buttons->setSpacing(8);
    if (m_busy)
        buttons->addWidget(
            new TWLoader(TWLoader::Scale::inline_, std::nullopt, Tokens::accent, footer));
    buttons->addStretch(1);
    auto *again = new QPushButton(QStringLiteral("Check again"), footer);
    again->setObjectName(sheetSlugId(m_kind, "recheck"));
    again->setEnabled(!m_busy);
    connect(again, &QPushButton::clicked, this, [this] { recheck(); });
    buttons->addWidget(again);
    auto *primary
        = new QPushButton(usable ? QStringLiteral("Done") : QStringLiteral("Close"), footer);
    primary->setObjectName(QStringLiteral("setup.later"));
    primary->setDefault(true);
    connect(primary, &QPushButton::clicked, this, [this] { m_onClose(); });
    buttons->addWidget(primary);
    layout()->replaceWidget(m_footer, footer);
    // Out of the sheet now (it may hold the button being pressed), gone later.
    m_footer->hide();
    m_footer->setParent(nullptr);
    m_footer->deleteLater();
    m_footer = footer;

    // Short content gives a short sheet; long content scrolls inside one that fits the window.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    m_content = content;
    const int natural = content->sizeHint().height();
    m_scroll->setFixedHeight(std::min(natural, std::max(120, availableHeight(parentWidget()))));
}
