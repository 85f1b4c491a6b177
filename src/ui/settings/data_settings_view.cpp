/*
 * Builds the Data pane once, in the constructor, then keeps two things on it current: the last
 * sync's age and the offline switch. Health and cache location are taken as they are at
 * construction, while the sync time comes through a callback that is asked again at each refresh.
 * Showing the pane refreshes the age and starts a timer; hiding it stops the timer. The offline
 * switch writes to the preferences and listens to their change signal, so both sides agree
 * wherever the change was made.
 */
#include "data_settings_view.h"

#include "app/settings/settings_texts.h"
#include "foundation/settings/app_preferences.h"
#include "settings_primitives.h"
#include "ui/kit/kit_text.h"
#include "workspace_settings_view.h"

#include "tallowin_kit/clock.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// How often a shown pane reads the last sync's age again.
constexpr std::chrono::seconds lastSyncRefresh {30};

} // namespace

// Both offline kinds read "Offline" and differ only in status: Warning while a cache can still be
// read, Error when there is none. The switch has no default, so a compiler that warns about
// unhandled enumerators can point at a kind added later.
std::pair<QString, TWStatus> DataSettingsView::healthPill(const ConnectionHealth &health)
{
    switch (health.kind) {
    case ConnectionHealth::Kind::Connected:
        return {QStringLiteral("Connected"), TWStatus::Success};
    case ConnectionHealth::Kind::Syncing:
        return {QStringLiteral("Syncing…"), TWStatus::Info};
    case ConnectionHealth::Kind::OfflineCached:
        return {QStringLiteral("Offline"), TWStatus::Warning};
    case ConnectionHealth::Kind::OfflineNoCache:
        return {QStringLiteral("Offline"), TWStatus::Error};
    case ConnectionHealth::Kind::NeedsConnection:
        return {QStringLiteral("Not connected"), TWStatus::Neutral};
    case ConnectionHealth::Kind::Stale:
        return {QStringLiteral("Out of date"), TWStatus::Warning};
    }
    // Reached only by a value that matches no case; the pill then gets an empty text.
    return {};
}

QString DataSettingsView::lastSyncText(const std::optional<QDateTime> &lastSyncedAt,
                                       const QDateTime &now)
{
    // A missing time and an invalid QDateTime both count as never synced, so no invalid date is
    // turned into text below.
    if (!lastSyncedAt || !lastSyncedAt->isValid())
        return QStringLiteral("Never");
    // Converted to UTC first because Qt's ISO text for a local time carries no offset. A sync at
    // 14:00:00 in a UTC+2 zone is passed on as 12:00:00 with a Z, which names the same instant in
    // any zone.
    return shortRelativeAgeText(lastSyncedAt->toUTC().toString(Qt::ISODate), QStringLiteral("—"),
                                now);
}

// The clock is held by reference and must outlive the view; the sync callback is copied.
DataSettingsView::DataSettingsView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_lastSyncedAt(inputs.lastSyncedAt)
    , m_clock(inputs.clock)
{
    // Only the interval is set here; the timer starts in showEvent, so a pane that was built but
    // not shown does no periodic work.
    m_lastSyncClock.setInterval(lastSyncRefresh);
    connect(&m_lastSyncClock, &QTimer::timeout, this, &DataSettingsView::refreshLastSync);
    setObjectName(QStringLiteral("settings.pane.storage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane(
        {QStringLiteral("Data"), SettingsScope::Workspace,
         QStringLiteral("Where this workspace lives, and what this computer keeps a copy of."),
         std::nullopt, true},
        this);
    layout->addWidget(pane);

    m_workspace = new WorkspaceSettingsView(inputs.workspaces, inputs.store,
                                            WorkspaceSettingsView::Mode::RenameOnly, pane);
    pane->addContent(m_workspace);

    auto *where
        = new SettingsGroup({QStringLiteral("Where your data lives"), std::nullopt, nullptr}, pane);
    where->addWidget(new SettingsRow(
        QStringLiteral("Workspace memory"),
        QStringLiteral("The source of truth is the Tallowin API, not this computer."), false,
        new TWPrivacySignalView(PrivacySignal::cloudWorkspace()), where));
    // Taken once: the pill is not kept in a member, and no later step in this class changes its
    // text.
    const auto [pillText, pillStatus] = healthPill(inputs.health);
    auto *pill = new TWStatusPill(pillText, pillStatus);
    pill->setObjectName(QStringLiteral("settings.refreshStatus"));
    where->addWidget(new SettingsRow(
        QStringLiteral("Refresh status"),
        QStringLiteral("“Sync” means refreshing this computer's cache from the cloud. It is not "
                       "two-way — the cloud always wins in this version."),
        true, pill, where));
    // Gets a first text right away, and has to exist before the first show, since
    // refreshLastSync() uses it without a check.
    m_lastSync
        = new SettingsValueRow(QStringLiteral("Last synced"), std::nullopt,
                               lastSyncText(m_lastSyncedAt(), m_clock.now()), false, true, where);
    m_lastSync->setObjectName(QStringLiteral("settings.lastSynced"));
    where->addWidget(m_lastSync);
    pane->addContent(where);

    auto *local
        = new SettingsGroup({QStringLiteral("On this computer"), std::nullopt, nullptr}, pane);
    m_offline = new SettingsSwitch;
    m_offline->setObjectName(QStringLiteral("settings.offlineCache"));
    // The lambdas capture this pointer rather than inputs, which is a parameter and gone once the
    // constructor returns.
    AppPreferences *preferences = &inputs.preferences;
    m_offline->setChecked(preferences->offlineCacheEnabled());
    // clicked, not toggled: setChecked() emits no clicked, so following the preference below does
    // not write it back.
    connect(m_offline, &QAbstractButton::clicked, preferences,
            [preferences](bool on) { preferences->setOfflineCacheEnabled(on); });
    connect(preferences, &AppPreferences::offlineCacheEnabledChanged, m_offline,
            [this, preferences] { m_offline->setChecked(preferences->offlineCacheEnabled()); });
    local->addWidget(new SettingsRow(
        QStringLiteral("Keep copies for offline reading"),
        QStringLiteral("Activity, Objects, and Search keep working without a connection. Off "
                       "keeps nothing on disk."),
        false, m_offline, local));
    local->addWidget(new SettingsRow(
        QStringLiteral("Offline writes"),
        QStringLiteral("Creating objects, claiming tasks, and inviting teammates need a "
                       "connection. Offline, they're disabled with a reason rather than queued."),
        true, new TWStatusPill(QStringLiteral("Online-only in this version"), TWStatus::Neutral),
        local));
    // Copied out so that the builder below does not depend on inputs, whenever the disclosure
    // calls it.
    const QString location = inputs.cacheLocation;
    const Required<void()> clear = inputs.onClearCache;
    auto *disclosure = new SettingsDisclosure(
        QStringLiteral("Cache location"),
        QStringLiteral("Only derived, non-secret data. Credentials live in the system keyring."),
        false,
        [location, clear](QWidget *parent) {
            auto *content = new QWidget(parent);
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto *path = new TWText(location, Tokens::typeMono, Tokens::inkSecondary, content);
            path->setObjectName(QStringLiteral("settings.cachePath"));
            path->setTextInteractionFlags(Qt::TextSelectableByMouse);
            path->setWordWrap(true);
            column->addWidget(path);
            auto *button = new QPushButton(QStringLiteral("Clear local cache"), content);
            button->setObjectName(QStringLiteral("settings.clearCache"));
            // With content as the context object, the connection ends when that widget is
            // destroyed.
            QObject::connect(button, &QPushButton::clicked, content, clear);
            column->addWidget(button, 0, Qt::AlignLeft);
            column->addWidget(makeSettingsText(
                QStringLiteral("Removes only the on-device cache. Your workspace and its memory "
                               "stay in the cloud."),
                Tokens::typeCaption, Tokens::inkTertiary, content));
            return content;
        },
        local);
    local->addWidget(disclosure);
    pane->addContent(local);
}

void DataSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done before the timer starts, whose first tick comes a full interval later. A pane hidden
    // for ten minutes would otherwise show the old age for another 30 seconds.
    refreshLastSync();
    m_lastSyncClock.start();
}

void DataSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_lastSyncClock.stop();
}

void DataSettingsView::refreshLastSync()
{
    // Both ends of the age are read anew: a sync that finished since the last tick resets it, and
    // with none the same time simply grows older.
    m_lastSync->setValue(lastSyncText(m_lastSyncedAt(), m_clock.now()));
}
