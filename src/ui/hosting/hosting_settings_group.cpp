/*
 * Shows the hosting switch and the state of the login entry, and keeps the two in step. A click
 * changes only the preference; the preference's change signal then updates the login item, and
 * refresh() redraws the rows from both. No state is kept here beyond the widgets, so refresh() can
 * run at any time and as often as needed.
 */
#include "hosting_settings_group.h"

#include "foundation/settings/app_preferences.h"
#include "hosting/login_item_service.h"
#include "models/hosting_texts.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_primitives.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

HostingSettingsGroup::HostingSettingsGroup(AppPreferences &preferences, LoginItemService &loginItem,
                                           HelpLinks &help, Required<void(const QUrl &)> openFolder,
                                           QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_loginItem(loginItem)
    , m_openFolder(std::move(openFolder))
{
    setObjectName(QStringLiteral("settings.hosting"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new SettingsGroup(
        {QStringLiteral("Hosting"),
         QStringLiteral("Dizuri never starts an agent on its own; you do, from Dizuri or your "
                        "phone. It starts when you log in, not when the computer powers on, and "
                        "only while the computer is awake."),
         nullptr},
        this);
    layout->addWidget(group);

    // There may be no link for this surface, in which case the group goes without the row.
    if (QWidget *link = help.makeLink(HelpSurface::SettingsHosting, std::nullopt, group))
        group->addWidget(link);

    m_switch = new SettingsSwitch;
    m_switch->setObjectName(QStringLiteral("settings.hostingMode"));
    m_switch->setAccessibleName(QStringLiteral("Keep hosting when the window is closed"));
    group->addWidget(new SettingsRow(
        QStringLiteral("Keep hosting when the window is closed"),
        QStringLiteral("Dizuri starts when you log in and keeps running with no window open, so "
                       "the agents on this computer stay reachable from your phone."),
        false, m_switch, group));

    auto *control = new QWidget;
    auto *controlRow = new QHBoxLayout(control);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(8);
    m_status = new TWText(QString(), Tokens::typeBody, Tokens::inkSecondary, control);
    m_status->setObjectName(QStringLiteral("settings.hostingStatus"));
    m_status->setTextFormat(Qt::PlainText);
    controlRow->addWidget(m_status, 0, Qt::AlignVCenter);
    m_open = new QPushButton(QStringLiteral("Open Startup Applications"), control);
    m_open->setObjectName(QStringLiteral("settings.hostingOpenLoginItems"));
    controlRow->addWidget(m_open);
    m_loginRow = new SettingsRow(QStringLiteral("At login"), QString(), true, control, group);
    // The detail may be a failure's text, which names files.
    m_loginRow->descriptionLabel()->setTextFormat(Qt::PlainText);
    group->addWidget(m_loginRow);

    // The preference is stored first; the entry follows each change of it while the group lives.
    connect(m_switch, &QAbstractButton::clicked, this,
            [this](bool on) { m_preferences.setHostingMode(on); });
    // This listens to the preference and not to the switch, so a change made elsewhere in the
    // program updates the login entry too. The refresh is made here directly because the login
    // item might have nothing new to signal.
    connect(&m_preferences, &AppPreferences::hostingModeChanged, this, [this] {
        m_loginItem.setEnabled(m_preferences.hostingMode());
        refresh();
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The folder is asked for at each click, so the button follows the service's current
        // place.
        const QString folder = m_loginItem.place().autostartFolder;
        // The folder may not exist before the first entry is written.
        QDir().mkpath(folder);
        m_openFolder(QUrl::fromLocalFile(folder));
    });
    connect(&m_loginItem, &LoginItemService::statusChanged, this, &HostingSettingsGroup::refresh);
    connect(&m_loginItem, &LoginItemService::lastErrorChanged, this,
            &HostingSettingsGroup::refresh);
    refresh();
}

void HostingSettingsGroup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The entry can be changed outside the program while the group is hidden, so its status is
    // read again first. The refresh after it redraws even when the status turns out the same.
    m_loginItem.refreshStatus();
    refresh();
}

void HostingSettingsGroup::refresh()
{
    const bool on = m_preferences.hostingMode();
    // Title, detail and button come from one summary, so they can't contradict each other.
    const LoginItemSummary summary
        = loginItemSummary(on, m_loginItem.status(), m_loginItem.lastError());
    // setChecked() doesn't emit clicked, the signal the preference is written from, so redrawing
    // can't write the preference back and start a loop.
    m_switch->setChecked(on);
    m_loginRow->setDescription(summary.detail);
    m_status->setText(summary.title);
    m_open->setVisible(summary.offersLoginItems);
}
