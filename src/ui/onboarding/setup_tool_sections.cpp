/*
 * Builds the rows and sections of the wizard's tool-finding and sign-in phases and keeps them in
 * step with SetupWizardModel. The widgets keep no readiness of their own: a click calls the model,
 * and refresh() later reads the model's readiness, busy key, install outcomes and desktop apps and
 * writes them into the widgets. The row and section constructors end with refresh(), so the child
 * widgets must exist by then. The detect section makes its tool rows once, while desktop-app rows
 * and sign-in rows are made and deleted as the model's lists change.
 */
#include "ui/onboarding/setup_tool_sections.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_installer.h"
#include "agents/adapters/cli_invoke.h"
#include "onboarding/setup_wizard_model.h"
#include "onboarding/tool_scripts.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/status_views.h"
#include "ui/onboarding/cli_step_preview.h"
#include "ui/onboarding/connect_cli_view.h"
#include "ui/onboarding/setup_wizard_parts.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty result means the model holds no entry for the kind, which is not the same as an entry
// of Missing; the caller decides how to treat it.
std::optional<CLIReadiness> readinessOf(const SetupWizardModel &model, const QString &kind)
{
    const CLIReadinessMap &all = model.state().readiness;
    const auto it = all.constFind(kind);
    if (it == all.constEnd())
        return std::nullopt;
    return *it;
}

// Installs the layout on the row, and a widget can have just one, so call this once per row. The
// 12 px inset belongs to the row because SetupCard sets its rows edge to edge.
QVBoxLayout *rowColumn(QWidget *row)
{
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    return column;
}

// A section's heading and caption.
QVBoxLayout *sectionColumn(QWidget *section, const QString &label, const QString &caption)
{
    // No outer margins, as the wizard's scroll content already insets the sections by 24 px. What
    // the caller adds to the returned column lands below the caption.
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TWSectionLabel(label, section));
    column->addWidget(setupText(caption, Tokens::typeCaption, Tokens::inkTertiary, section));
    return column;
}

// "Check again" and "I've signed in — recheck": re-probes the tool; the model's busy key shows
// the spinner.
void startRecheck(SetupWizardModel &model, const QString &kind)
{
    // The context is the model and not the clicked row, because a sign-in row is deleted once its
    // tool leaves the signed-out list. The callback is empty: the result reaches the widgets
    // through the model and refresh().
    QCoro::connect(model.recheck(kind), &model, [] {});
}

} // namespace

QStringList setupDetectKinds()
{
    QStringList kinds = cliExecutableNames().keys();
    // Sorting gives the rows a fixed order whatever order the keys come in. QString compares by
    // code unit here, so "Z" comes before "a".
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// SetupToolRow's constructor dereferences the result for the four values other than Ready, so each
// of those must keep a page. There is no default label, which lets the compiler warn when a
// readiness is added.
std::optional<HelpSurface> setupReadinessHelp(CLIReadiness readiness)
{
    switch (readiness) {
    case CLIReadiness::Missing:
        return HelpSurface::SetupCLIMissing;
    case CLIReadiness::SignedOut:
        return HelpSurface::SetupCLISignedOut;
    case CLIReadiness::UnknownAuth:
        return HelpSurface::SetupCLIUnverified;
    case CLIReadiness::CannotRun:
        return HelpSurface::SetupCLICannotRun;
    case CLIReadiness::Ready:
        break;
    }
    return std::nullopt;
}

// The kind is turned into a slug but the suffix goes in as given. A kind with the slug "abc" and
// the suffix "install" gives "setup.client.abc.install". Detect and sign-in rows both use
// "recheck", so the two buttons of one kind share an ID and a search by name should start from one
// section.
QString setupClientID(const QString &kind, const QString &suffix)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(kind) + QLatin1Char('.') + suffix;
}

// Builds the parts for all readiness values at once and leaves it to refresh() to show the fitting
// ones. Everything about installing is a child of m_missing, so hiding that one widget hides the
// texts, buttons, spinner, preview and advice together.
SetupToolRow::SetupToolRow(const QString &kind, const SetupToolServices &services, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_model(services.model)
    , m_loginShell(services.loginShell)
    , m_pill(new TWStatusPill(QString(), TWStatus::Neutral, this))
    , m_missing(new QWidget(this))
{
    setObjectName(QStringLiteral("setupToolRow.") + kind);
    // A kind without an executable name shows the kind itself, here and in the not-installed
    // sentence.
    const QString executable = cliExecutableName(kind).value_or(kind);
    auto *column = rowColumn(this);

    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new TWText(clientDisplayName(kind), Tokens::typeBody, Tokens::ink, this));
    names->addWidget(new TWText(executable, Tokens::typeCaption, Tokens::inkTertiary, this));
    header->addLayout(names);
    header->addStretch(1);
    m_pill->setObjectName(setupClientID(kind, QStringLiteral("status")));
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // One link per readiness that has a page; the row shows the one of its readiness.
    for (const CLIReadiness readiness : {CLIReadiness::Missing, CLIReadiness::SignedOut,
                                         CLIReadiness::UnknownAuth, CLIReadiness::CannotRun}) {
        const HelpSurface surface = *setupReadinessHelp(readiness);
        // A surface for which makeLink() gives no widget gets no entry in m_links, and the row
        // then shows no link for that readiness.
        if (QWidget *link
            = services.help.makeLink(surface, QStringLiteral("What does this mean?"), this)) {
            link->setVisible(false);
            column->addWidget(link, 0, Qt::AlignLeft);
            m_links.insert(surface, link);
        }
    }

    auto *install = new QVBoxLayout(m_missing);
    install->setContentsMargins(0, 0, 0, 0);
    install->setSpacing(8);
    install->addWidget(setupText(QStringLiteral("\u201C") + executable
                                     + QStringLiteral("\u201D isn\u2019t installed, or isn\u2019t "
                                                      "on this app\u2019s PATH. Install it and "
                                                      "make sure it launches from a login shell, "
                                                      "then try again."),
                                 Tokens::typeCaption, Tokens::inkSecondary, m_missing));
    // Without an install command the row leaves out the command line, the Install button and the
    // preview, and m_preview stays null. The sentence above and "Check again" are there in either
    // case.
    const std::optional<QString> command = CLIInstaller::installCommand(kind);
    if (command) {
        auto *line = setupText(*command, Tokens::typeMono, Tokens::inkSecondary, m_missing);
        line->setObjectName(QStringLiteral("installCommand"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        install->addWidget(line);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (command) {
        QPushButton *installButton = makeSetupButton(QStringLiteral("Install"), true, m_missing);
        installButton->setObjectName(setupClientID(kind, QStringLiteral("install")));
        connect(installButton, &QPushButton::clicked, this, [this] { m_model.install(m_kind); });
        buttons->addWidget(installButton);
    }
    QPushButton *again = makeSetupButton(QStringLiteral("Check again"), false, m_missing);
    again->setObjectName(setupClientID(kind, QStringLiteral("recheck")));
    connect(again, &QPushButton::clicked, this, [this] { startRecheck(m_model, m_kind); });
    buttons->addWidget(again);
    m_spinner = makeSetupSpinner(m_missing);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    install->addLayout(buttons);
    if (command) {
        m_preview = new CLIStepPreviewView(kind, CLIStepPreviewView::PreviewStep::Install, true,
                                           services.sleeper, m_missing);
        install->addWidget(m_preview);
    }
    m_advice = setupText(QString(), Tokens::typeCaption, Tokens::warning, m_missing);
    m_advice->setObjectName(QStringLiteral("notOnPathAdvice"));
    install->addWidget(m_advice);
    column->addWidget(m_missing);
    // Has to come last, since refresh() uses m_spinner and m_advice without a null check.
    refresh();
}

void SetupToolRow::refresh()
{
    // A tool without an entry counts as Missing, so its install block shows until the model
    // reports something else.
    const CLIReadiness readiness = readinessOf(m_model, m_kind).value_or(CLIReadiness::Missing);
    const CLIStatusPill pill = cliStatusPill(readiness);
    m_pill->setStatus(pill.text, pill.status);
    const std::optional<HelpSurface> surface = setupReadinessHelp(readiness);
    // An empty optional equals no key, so for Ready all links are hidden. For SignedOut the link
    // stored under SetupCLISignedOut is shown and the others are hidden.
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        it.value()->setVisible(surface == it.key());
    m_missing->setVisible(readiness == CLIReadiness::Missing);
    // The spinner sits inside m_missing, so it can be seen just while the tool is missing, even
    // when the busy key matches.
    m_spinner->setVisible(m_model.busy() == setupToolBusyKey(m_kind));
    const auto outcome = m_model.installOutcome().constFind(m_kind);
    // No advice comes about in two ways: the model holds no install outcome for this tool, or
    // notOnPathMessage() returns nothing for the outcome it holds.
    const std::optional<QString> advice = outcome == m_model.installOutcome().constEnd()
        ? std::nullopt
        : CLIInstaller::notOnPathMessage(*outcome, m_kind, m_loginShell);
    m_advice->setText(advice.value_or(QString()));
    m_advice->setVisible(advice.has_value());
}

SetupDetectSection::SetupDetectSection(SetupToolServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_appsCard(new SetupCard(this))
{
    setObjectName(QStringLiteral("setupDetectSection"));
    auto *column = sectionColumn(this, QStringLiteral("Coding tools"),
                                 QStringLiteral("Read from your shell\u2019s real PATH \u2014 the "
                                                "same one agents launch with, so this is what "
                                                "will actually run."));
    auto *tools = new SetupCard(this);
    // The kinds are read once, here. Later refreshes update these rows and neither add nor remove
    // any.
    for (const QString &kind : setupDetectKinds()) {
        auto *row = new SetupToolRow(kind, m_services, tools);
        tools->rows()->addWidget(row);
        m_rows.insert(kind, row);
    }
    column->addWidget(tools);

    auto *label = new TWSectionLabel(QStringLiteral("Also connect"), this);
    auto *caption = setupText(
        QStringLiteral("Desktop apps can\u2019t be cast as agents \u2014 Dizuri adds its tools to "
                       "them so you can use them where you already work."),
        Tokens::typeCaption, Tokens::inkTertiary, this);
    m_appsCard->setObjectName(QStringLiteral("setupDesktopApps"));
    m_alsoConnect = {label, caption, m_appsCard};
    for (QWidget *part : m_alsoConnect)
        column->addWidget(part);
    refresh();
}

void SetupDetectSection::refresh()
{
    for (SetupToolRow *row : std::as_const(m_rows))
        row->refresh();
    refreshDesktopApps();
}

// Compares a list of text keys with the one behind the present rows and rebuilds the rows when
// they differ, so a refresh for some other reason, such as a busy change, leaves them alone.
void SetupDetectSection::refreshDesktopApps()
{
    const QList<DesktopAppProbe::DesktopApp> &apps = m_services.model.desktopApps();
    // Must come before the early return. On a first refresh without apps both key lists are empty
    // and the function returns below, so the parts would otherwise stay visible.
    for (QWidget *part : std::as_const(m_alsoConnect))
        part->setVisible(!apps.isEmpty());
    QStringList shown;
    // ID, name and order all count, so a renamed or moved app also leads to new rows. The line
    // break keeps the two fields apart: "ab" with "c" does not look like "a" with "bc".
    for (const auto &app : apps)
        shown.append(app.bundleID + QLatin1Char('\n') + app.name);
    if (shown == m_shownApps)
        return;
    // The list changed: its rows are made again.
    m_shownApps = shown;
    // Deleting a widget also takes it out of the card's layout. The list is cleared straight after
    // because its pointers no longer point to anything.
    qDeleteAll(m_appRows);
    m_appRows.clear();
    for (const auto &app : apps) {
        auto *row = new QWidget(m_appsCard);
        row->setObjectName(QStringLiteral("setupDesktopApp"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(new TWText(app.name, Tokens::typeBody, Tokens::ink, row));
        names->addWidget(new TWText(app.bundleID, Tokens::typeCaption, Tokens::inkTertiary, row));
        line->addLayout(names);
        line->addStretch(1);
        line->addWidget(new TWStatusPill(QStringLiteral("installed"), TWStatus::Success, row), 0,
                        Qt::AlignVCenter);
        m_appsCard->rows()->addWidget(row);
        m_appRows.append(row);
    }
}

// The section keeps this row just while its tool is in the signed-out list, so the pill's text is
// fixed and refresh() has the spinner alone to update.
SetupSignInRow::SetupSignInRow(const QString &kind, const SetupToolServices &services,
                               QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_model(services.model)
    , m_spinner(makeSetupSpinner(this))
{
    setObjectName(QStringLiteral("setupSignInRow.") + kind);
    auto *column = rowColumn(this);
    auto *header = new QHBoxLayout;
    header->addWidget(new TWText(clientDisplayName(kind), Tokens::typeBody, Tokens::ink, this));
    header->addStretch(1);
    header->addWidget(new TWStatusPill(QStringLiteral("signed out"), TWStatus::Warning, this), 0,
                      Qt::AlignVCenter);
    column->addLayout(header);
    if (const std::optional<QString> command = signInCommand(kind)) {
        auto *line = setupText(*command, Tokens::typeMono, Tokens::inkSecondary, this);
        line->setObjectName(QStringLiteral("signInCommand"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(line);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton *signIn = makeSetupButton(QStringLiteral("Sign in"), true, this);
    signIn->setObjectName(setupClientID(kind, QStringLiteral("signIn")));
    connect(signIn, &QPushButton::clicked, this, [this] { m_model.signIn(m_kind); });
    buttons->addWidget(signIn);
    QPushButton *recheck
        = makeSetupButton(QStringLiteral("I\u2019ve signed in \u2014 recheck"), false, this);
    recheck->setObjectName(setupClientID(kind, QStringLiteral("recheck")));
    connect(recheck, &QPushButton::clicked, this, [this] { startRecheck(m_model, m_kind); });
    buttons->addWidget(recheck);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new CLIStepPreviewView(kind, CLIStepPreviewView::PreviewStep::SignIn, true,
                                             services.sleeper, this));
    refresh();
}

void SetupSignInRow::refresh()
{
    // Tests the same key as the tool's detect row, so both rows follow one running operation.
    m_spinner->setVisible(m_model.busy() == setupToolBusyKey(m_kind));
}

SetupSignInSection::SetupSignInSection(SetupToolServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_card(new SetupCard(this))
    , m_allSignedIn(setupText(QStringLiteral("Everything installed is signed in."),
                              Tokens::typeBody, Tokens::inkSecondary, this))
{
    setObjectName(QStringLiteral("setupSignInSection"));
    auto *column = sectionColumn(this, QStringLiteral("Sign in"),
                                 QStringLiteral("Each tool owns its own account. Dizuri never sees "
                                                "these credentials \u2014 it opens the login and "
                                                "waits for the tool to report success."));
    m_allSignedIn->setObjectName(QStringLiteral("setupAllSignedIn"));
    column->addWidget(m_card);
    column->addWidget(m_allSignedIn);
    refresh();
}

// Brings the rows in line with the sorted signed-out tools. Index i in m_kinds and in m_rows means
// the same tool, so the two lists must be changed together.
void SetupSignInSection::refresh()
{
    QStringList kinds = m_services.model.state().signedOutTools().keys();
    std::sort(kinds.begin(), kinds.end());
    if (kinds != m_kinds) {
        // Rows of tools that left the list go, new ones come in their sorted place; the rows
        // that stay are kept with their focus and previews.
        QHash<QString, SetupSignInRow *> kept;
        // Example: with rows a and c and the new list b and c, a is deleted, c is kept, and b is
        // made in the second loop.
        for (int i = 0; i < m_kinds.size(); ++i) {
            if (kinds.contains(m_kinds[i]))
                kept.insert(m_kinds[i], m_rows[i]);
            else
                delete m_rows[i];
        }
        m_kinds = kinds;
        m_rows.clear();
        for (int i = 0; i < m_kinds.size(); ++i) {
            SetupSignInRow *row = kept.value(m_kinds[i]);
            if (!row)
                row = new SetupSignInRow(m_kinds[i], m_services, m_card);
            // A row already in the layout is taken from its old place first, so positions 0 to i
            // are right after each turn. In the example the layout holds c; b goes in at 0 and
            // pushes c on, then c is set at 1.
            m_card->rows()->insertWidget(i, row);
            m_rows.append(row);
        }
    }
    // Stands outside the comparison so that it also runs on a first refresh with no signed-out
    // tools, when both lists are empty and the block above is skipped.
    m_card->setVisible(!m_kinds.isEmpty());
    m_allSignedIn->setVisible(m_kinds.isEmpty());
    for (SetupSignInRow *row : std::as_const(m_rows))
        row->refresh();
}
