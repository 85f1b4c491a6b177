/*
 * Builds three groups, for the mirror, the intake and the relay, and fills them from one place,
 * refresh(), which reads the services and preferences into the widgets. A click on a switch writes
 * its preference and then starts or stops the service behind it. Change signals from the services
 * and preferences lead back to refresh(). The build methods store the widget pointers that
 * refresh() uses without checks, so all three must have run before it is first called. The only
 * display state kept here is whether the link was copied.
 */
#include "developer_settings_view.h"

#include "diagnostics/debug_mirror/debug_mirror_status.h"
#include "diagnostics/debug_mirror/debug_switches.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "foundation/settings/app_preferences.h"
#include "settings_primitives.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A selectable address in the 13 px monospaced type.
TWText *addressText(QWidget *parent)
{
    // Starts empty; refresh() puts the address in.
    auto *text = new TWText({}, Tokens::typeMono, Tokens::inkSecondary, parent);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

// Returns the widget rather than its layout, so callers add children through layout(). The parent
// may be null: such a box is handed to a SettingsRow once it is filled.
QWidget *hbox(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace

DeveloperSettingsView::DeveloperSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings.pane.developer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane(
        {QStringLiteral("Developer"), SettingsScope::ThisMac,
         QStringLiteral("Live mirrors of what the agents are doing. For deep debugging only."),
         std::nullopt, true},
        this);
    layout->addWidget(pane);
    // The order of these calls is the order of the groups on the pane.
    pane->addContent(buildMirror());
    pane->addContent(buildIntake());
    pane->addContent(buildRelay());
    // All four signals go to the same slot, which takes no arguments and reads everything again.
    // Their order does not matter, and a repeated signal only sets the same values once more.
    connect(&m_services.status, &DebugMirrorStatus::changed, this, &DeveloperSettingsView::refresh);
    connect(&m_services.intake, &LocalArtifactIntake::serverURLChanged, this,
            &DeveloperSettingsView::refresh);
    connect(&m_services.preferences, &AppPreferences::debugMirrorEnabledChanged, this,
            &DeveloperSettingsView::refresh);
    connect(&m_services.preferences, &AppPreferences::remoteDebuggerEnabledChanged, this,
            &DeveloperSettingsView::refresh);
    // The signals report changes only, so without this call the switches and addresses would stay
    // blank until something changed.
    refresh();
}

QWidget *DeveloperSettingsView::buildMirror()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Debug mirror"),
         QStringLiteral("A local, loopback-only web page echoing every agent input, response, raw "
                        "console output, discussion event, dispatch lifecycle, and live online "
                        "state. Nothing leaves this computer and only this computer can reach "
                        "it."),
         nullptr},
        this);
    m_mirrorSwitch = new SettingsSwitch;
    m_mirrorSwitch->setObjectName(QStringLiteral("settings.debugMirror"));
    group->addWidget(new SettingsRow(
        QStringLiteral("Debug mirror"),
        QStringLiteral("Open the page in a browser to watch the app and each agent live."), false,
        m_mirrorSwitch, group));
    auto *address = hbox(nullptr, 8);
    m_mirrorURL = addressText(address);
    address->layout()->addWidget(m_mirrorURL);
    auto *open = new QPushButton(QStringLiteral("Open"), address);
    open->setObjectName(QStringLiteral("settings.debugMirrorOpen"));
    address->layout()->addWidget(open);
    m_copyToken = new QPushButton(QStringLiteral("Copy Token"), address);
    m_copyToken->setObjectName(QStringLiteral("settings.debugMirrorCopyToken"));
    m_copyToken->setToolTip(QStringLiteral("Paste it into the page's token field to send from it"));
    address->layout()->addWidget(m_copyToken);
    // Kept in a member because refresh() hides the whole row, label and buttons included, while
    // there is no address.
    m_mirrorAddress
        = new SettingsRow(QStringLiteral("Address"), std::nullopt, true, address, group);
    group->addWidget(m_mirrorAddress);

    // Only a change made here acts.
    connect(m_mirrorSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        // The preference is written first, and its change signal can run refresh() before the
        // service has started. That is harmless to the display: the address row depends on what
        // the status reports, and its changed signal brings another refresh.
        m_services.preferences.setDebugMirrorEnabled(on);
        if (on)
            m_services.status.start();
        else
            m_services.mirror.stop();
    });
    // The address is asked for at the click, not captured when the button is built, since it may
    // come and go with the server. With none, the click does nothing.
    connect(open, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUrl> url = m_services.status.serverURL())
            QDesktopServices::openUrl(*url);
    });
    // Never in the address the browser is started with: its command line is readable by every
    // account on this computer.
    connect(m_copyToken, &QPushButton::clicked, this, [this] {
        // Without a token the clipboard keeps what it held.
        if (const std::optional<QString> token = m_services.status.pageToken())
            QGuiApplication::clipboard()->setText(*token);
    });
    return group;
}

// This group has no switch, and its intake row is shown at all times; only the address row below
// it comes and goes.
QWidget *DeveloperSettingsView::buildIntake()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Local intake"),
         QStringLiteral("Always on. Lets a page an agent made on this computer send its result "
                        "into a room. Only this computer can reach it."),
         nullptr},
        this);
    // Can be null, in which case the row is given an empty widget instead.
    QWidget *help
        = m_services.help.makeLink(HelpSurface::SettingsLocalIntake, std::nullopt, nullptr);
    // Kept because refresh() turns its divider on and off with the address row.
    m_intakeRow = new SettingsRow(
        QStringLiteral("Local intake"),
        QStringLiteral("A page an agent generates can send its output straight into a room, with "
                       "Download still available."),
        false, help ? help : new QWidget, group);
    group->addWidget(m_intakeRow);
    auto *address = hbox(nullptr, 8);
    m_intakeURL = addressText(address);
    m_intakeURL->setObjectName(QStringLiteral("settings.localIntakeAddress"));
    address->layout()->addWidget(m_intakeURL);
    m_regenerate = new QPushButton(QStringLiteral("Regenerate token"), address);
    m_regenerate->setObjectName(QStringLiteral("settings.localIntakeRegenerate"));
    address->layout()->addWidget(m_regenerate);
    m_intakeAddress
        = new SettingsRow(QStringLiteral("Address"), std::nullopt, false, address, group);
    group->addWidget(m_intakeAddress);
    // Goes straight to the service without a refresh() here; the shown address is read again when
    // serverURLChanged arrives.
    connect(m_regenerate, &QPushButton::clicked, &m_services.intake,
            &LocalArtifactIntake::regenerateToken);
    return group;
}

QWidget *DeveloperSettingsView::buildRelay()
{
    auto *group = new SettingsGroup(
        {QStringLiteral("Remote debugger"),
         QStringLiteral("Relays the mirror to a remote browser through a temporary, PIN-protected "
                        "link (via ")
             + m_services.apiHost
             + QStringLiteral("). It opens read-only; a recipient must turn on the control switch "
                              "to inject. While it's on, anyone with the URL and PIN can watch — "
                              "and, with control enabled, drive — this computer's agents. A fresh "
                              "link and PIN is minted each time; what this computer recorded "
                              "since launch comes with it, so a link sent after a problem still "
                              "shows the problem."),
         nullptr},
        this);
    m_relaySwitch = new SettingsSwitch;
    m_relaySwitch->setObjectName(QStringLiteral("settings.remoteDebugger"));
    group->addWidget(new SettingsRow(
        QStringLiteral("Remote debugger"),
        QStringLiteral("Open the link on any machine and enter the PIN to watch and inject live."),
        false, m_relaySwitch, group));

    // One container for status, PIN and link, so that a single setVisible() shows or hides them
    // together. It has no margins or spacing of its own, which keeps its rows flush with the
    // group's others.
    m_relayRows = new QWidget(group);
    auto *rows = new QVBoxLayout(m_relayRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *status = hbox(nullptr, 5);
    m_statusDot = new TWDot(8, Tokens::inkTertiary, status);
    status->layout()->addWidget(m_statusDot);
    m_statusText = new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, status);
    status->layout()->addWidget(m_statusText);
    rows->addWidget(
        new SettingsRow(QStringLiteral("Status"), std::nullopt, true, status, m_relayRows));
    m_pin = new SettingsValueRow(QStringLiteral("PIN"), std::nullopt, {}, true, true, m_relayRows);
    m_pin->valueLabel()->setObjectName(QStringLiteral("settings.remoteDebuggerPIN"));
    rows->addWidget(m_pin);
    auto *link = hbox(nullptr, 8);
    m_link = addressText(link);
    // A link wider than 260 px is cut for display only: the copy button takes the URL from the
    // status, not from this label.
    m_link->setElided(true);
    m_link->setMaximumWidth(260);
    m_link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    link->layout()->addWidget(m_link);
    m_copy = new QPushButton(QStringLiteral("Copy"), link);
    m_copy->setObjectName(QStringLiteral("settings.remoteDebuggerCopyLink"));
    link->layout()->addWidget(m_copy);
    rows->addWidget(new SettingsRow(QStringLiteral("Link"), std::nullopt, true, link, m_relayRows));
    group->addWidget(m_relayRows);

    // Unlike the mirror's handler this one calls refresh() itself, because the copied flag is a
    // plain member and no signal reports its change.
    connect(m_relaySwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_services.preferences.setRemoteDebuggerEnabled(on);
        if (on)
            m_services.status.startRelay();
        else
            m_services.relay.stopRelay();
        // Cleared on both switching on and switching off, and before refresh(), which reads it.
        // Otherwise the button could still say "Copied" beside a fresh link that nobody has
        // copied.
        m_linkCopied = false;
        refresh();
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // With no relay address yet, the clipboard and the button's label are left alone.
        if (const std::optional<QUrl> url = m_services.status.relayURL()) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(url->toString());
            // Set only once the text has been handed to the clipboard; the refresh that follows
            // changes the label.
            m_linkCopied = true;
            refresh();
        }
    });
    return group;
}

// Reads state and sets widgets, and starts or stops nothing. Calling setChecked() here emits no
// clicked, so the switch handlers do not run and the method can be called at any time after
// construction.
void DeveloperSettingsView::refresh()
{
    const DebugMirrorStatus &status = m_services.status;
    m_mirrorSwitch->setChecked(m_services.preferences.debugMirrorEnabled());
    const std::optional<QUrl> mirrorURL = status.serverURL();
    // Needs a running server as well as an address. With the preference on but the server not
    // running, the switch is checked and the row stays hidden.
    m_mirrorAddress->setVisible(status.running() && mirrorURL.has_value());
    m_mirrorURL->setText(mirrorURL ? mirrorURL->toString() : QString());

    const std::optional<QUrl> &intakeURL = m_services.intake.serverURL();
    // The divider separates this row from the address row; without an address this is the group's
    // last visible row and needs none.
    m_intakeRow->setShowsDivider(intakeURL.has_value());
    m_intakeAddress->setVisible(intakeURL.has_value());
    m_intakeURL->setText(intakeURL ? intakeURL->toString() : QString());

    const bool relayOn = m_services.preferences.remoteDebuggerEnabled();
    m_relaySwitch->setChecked(relayOn);
    const std::optional<QUrl> relayURL = status.relayURL();
    const std::optional<QString> pin = status.relayPIN();
    // All three must hold. Just after switching on, with an address but no PIN yet, the rows stay
    // hidden, so a link is not shown without the PIN it needs.
    m_relayRows->setVisible(relayOn && relayURL && pin);
    m_statusDot->setFill(status.relayConnected() ? Tokens::success : Tokens::inkTertiary);
    m_statusDot->update();
    // Covers every state other than connected, the relay being off included; in that case the rows
    // are hidden and the text is not seen.
    m_statusText->setText(status.relayConnected() ? QStringLiteral("Connected — link is live")
                                                  : QStringLiteral("Connecting…"));
    // Falls back to an empty text, so an earlier PIN does not linger in the row once the relay has
    // none.
    m_pin->setValue(pin.value_or(QString()));
    m_link->setText(relayURL ? relayURL->toString() : QString());
    // Stays "Copied" through later refreshes, as no timer resets the flag.
    m_copy->setText(m_linkCopied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
}
