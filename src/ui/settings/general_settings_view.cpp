/*
 * Builds the General pane from four groups (updates, the hosting group it is given, advanced,
 * usage) and keeps its controls in step with the stored settings. A person's action goes from a
 * control to the update controller or the preferences, never straight to another control. Their
 * change signals come back to refresh(), which rewrites the version row, switches and picker from
 * what is stored now. The controls therefore hold no truth of their own, and a change made
 * elsewhere shows here the same way. A changed interval is also posted to the notification hub.
 */
#include "general_settings_view.h"

#include "app/shell_notifications.h"
#include "app/update_controller.h"
#include "foundation/settings/app_preferences.h"
#include "settings_primitives.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The switch has no default, so a compiler that checks enum switches can point out an interval
// added without a label.
QString intervalLabel(PlanLimitRefreshInterval interval)
{
    switch (interval) {
    case PlanLimitRefreshInterval::Minutes15:
        return QStringLiteral("Every 15 minutes");
    case PlanLimitRefreshInterval::Minutes30:
        return QStringLiteral("Every 30 minutes");
    case PlanLimitRefreshInterval::Hour1:
        return QStringLiteral("Every hour");
    case PlanLimitRefreshInterval::Hours2:
        return QStringLiteral("Every 2 hours");
    case PlanLimitRefreshInterval::Hours3:
        return QStringLiteral("Every 3 hours");
    }
    // Reached only by a value outside the cases above, which gets an empty label.
    return {};
}

} // namespace

// Keeps references to the preferences and the updater, and a slot below captures the hub by
// reference, so all three must outlive the pane.
GeneralSettingsView::GeneralSettingsView(AppPreferences &preferences, UpdateController &updater,
                                         QString versionText, ShellNotificationHub &hub,
                                         QWidget *hostingGroup, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_updater(updater)
    , m_versionText(std::move(versionText))
{
    setObjectName(QStringLiteral("settings.pane.general"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane(
        {QStringLiteral("General"), SettingsScope::ThisMac,
         QStringLiteral("Updates and how Dizuri behaves on this computer."), std::nullopt, true},
        this);
    layout->addWidget(pane);

    auto *updates = new SettingsGroup(
        {QStringLiteral("Updates"),
         QStringLiteral("Dizuri ships outside an app store, so it updates itself. Every download "
                        "is signed with a key only the maintainer holds — an update that doesn't "
                        "verify is refused, whatever server it came from."),
         nullptr},
        pane);
    // SettingsRow takes a single control, so the spinner and the button share one container.
    auto *control = new QWidget;
    auto *controlRow = new QHBoxLayout(control);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(8);
    m_spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, control);
    controlRow->addWidget(m_spinner);
    m_check = new QPushButton(QStringLiteral("Check now"), control);
    m_check->setObjectName(QStringLiteral("settings.checkForUpdates"));
    controlRow->addWidget(m_check);
    // Title and description start empty; the refresh() at the end of the constructor fills them
    // in.
    m_version = new SettingsRow(QString(), QString(), false, control, updates);
    m_version->setObjectName(QStringLiteral("settings.version"));
    updates->addWidget(m_version);
    m_automatic = new SettingsSwitch;
    m_automatic->setObjectName(QStringLiteral("settings.checkAutomatically"));
    updates->addWidget(new SettingsRow(QStringLiteral("Check automatically"),
                                       QStringLiteral("In the background, when Dizuri opens and "
                                                      "every hour."),
                                       true, m_automatic, updates));
    pane->addContent(updates);

    // The caller builds this group; reparenting hands it to the pane, which then deletes it with
    // its other children. Its place between Updates and Advanced comes from the order of the
    // addContent() calls.
    hostingGroup->setParent(pane);
    pane->addContent(hostingGroup);

    auto *advanced = new SettingsGroup({QStringLiteral("Advanced"), std::nullopt, nullptr}, pane);
    m_developer = new SettingsSwitch;
    m_developer->setObjectName(QStringLiteral("settings.developerTools"));
    advanced->addWidget(new SettingsRow(
        QStringLiteral("Show developer tools"),
        QStringLiteral("Adds a Developer section: a live mirror of every agent's session, and a "
                       "remote link to it."),
        false, m_developer, advanced));
    pane->addContent(advanced);

    auto *usage = new SettingsGroup(
        {QStringLiteral("Usage"),
         QStringLiteral("Usage limits in the Usage nav — your Claude and Codex account limits, not "
                        "the context window. Refreshes only while Dizuri is the active app."),
         nullptr},
        pane);
    m_interval = new QComboBox;
    m_interval->setObjectName(QStringLiteral("settings.planLimitRefreshInterval"));
    m_interval->setFixedWidth(180);
    // Each item carries the enum's integer as its data. The activated handler and refresh() both
    // go through that data and not the position, so the list can be reordered without touching
    // them.
    for (const PlanLimitRefreshInterval interval : PlanLimitRefreshIntervals::all())
        m_interval->addItem(intervalLabel(interval), int(interval));
    usage->addWidget(
        new SettingsRow(QStringLiteral("Refresh usage limits"),
                        QStringLiteral("How often Usage re-checks your limits in the background."),
                        false, m_interval, usage));
    pane->addContent(usage);

    // The switches are wired to clicked, which setChecked() does not emit. With toggled, the
    // setChecked() calls in refresh() would write the settings back and could loop.
    connect(m_check, &QPushButton::clicked, &updater, &UpdateController::checkForUpdates);
    connect(m_automatic, &QAbstractButton::clicked, &updater,
            [&updater](bool on) { updater.setAutomaticallyChecks(on); });
    connect(m_developer, &QAbstractButton::clicked, &preferences,
            [&preferences](bool on) { preferences.setDeveloperToolsEnabled(on); });
    // Activated fires when the person picks an item, not on setCurrentIndex(), and it fires even
    // if the same item is picked again. Picking "Every hour" while an hour is stored ends at the
    // comparison, with nothing written.
    connect(m_interval, &QComboBox::activated, &preferences, [this, &preferences](int index) {
        // The interval already shown is no change, also while it is only the default.
        const auto chosen = PlanLimitRefreshInterval(m_interval->itemData(index).toInt());
        if (chosen != preferences.planLimitRefreshInterval())
            preferences.setPlanLimitRefreshInterval(chosen);
    });
    // Any change of the stored interval after the pane appeared, from here or elsewhere.
    connect(&preferences, &AppPreferences::planLimitRefreshIntervalChanged, this, [this, &hub] {
        // The pane is the context of this connection, so changes are posted from here only while
        // the pane exists.
        hub.post(ShellNotification::planLimitRefreshIntervalChanged);
        refresh();
    });
    // The list deduces one element type, so a signal added here must have the same signature as
    // the others; one with arguments of its own needs a separate connect.
    for (const auto signal :
         {&UpdateController::automaticallyChecksChanged, &UpdateController::isCheckingChanged,
          &UpdateController::lastResultChanged})
        connect(&updater, signal, this, &GeneralSettingsView::refresh);
    connect(&preferences, &AppPreferences::developerToolsEnabledChanged, this,
            &GeneralSettingsView::refresh);
    // No signal has fired yet, so this first call is what gives the controls their starting
    // values.
    refresh();
}

// The first match wins: a build without a feed says so whatever else is known, then comes the last
// result, then the time of the last check. With both a result and a check time present, only the
// result is shown.
QString GeneralSettingsView::updateStatusText() const
{
    if (!m_updater.configured())
        return QStringLiteral(
            "This build has no update feed — it was built locally rather than released.");
    if (m_updater.lastResult())
        return *m_updater.lastResult();
    if (const std::optional<QString> checked = m_updater.lastCheckedText())
        return *checked;
    return QStringLiteral("Not checked yet.");
}

// Only reads from the updater and the preferences, so any signal may call it, any number of times.
void GeneralSettingsView::refresh()
{
    m_version->titleLabel()->setText(QStringLiteral("Version ") + m_versionText);
    m_version->setDescription(updateStatusText());
    const bool checking = m_updater.isChecking();
    m_spinner->setVisible(checking);
    m_check->setText(checking ? QStringLiteral("Checking…") : QStringLiteral("Check now"));
    // Disabled during a check, so the button cannot start a second one, and disabled for good in a
    // build without a feed.
    m_check->setEnabled(!checking && m_updater.configured());
    m_automatic->setChecked(m_updater.automaticallyChecks());
    m_automatic->setEnabled(m_updater.configured());
    m_developer->setChecked(m_preferences.developerToolsEnabled());
    // An interval that is not in the list gives -1, which leaves the picker with nothing selected
    // instead of showing a wrong choice.
    const int index = m_interval->findData(int(m_preferences.planLimitRefreshInterval()));
    m_interval->setCurrentIndex(index);
}
