#pragma once

#include "settings_sections.h"

#include <QObject>

#include <optional>

class UserDefaults;

// The settings screen's state without its widgets: the selected section (remembered under
// "tallowin.settings.lastSection"), the search text (never stored), the grouping that follows
// the developer-tools switch, and the hand-off of a section another screen asked for. Main
// thread.
class SettingsShellModel final : public QObject
{
    Q_OBJECT
public:
    static inline const QString lastSectionKey = QStringLiteral("tallowin.settings.lastSection");

    SettingsShellModel(UserDefaults &defaults, bool developerToolsEnabled,
                       QObject *parent = nullptr);

    SettingsSection selection() const { return m_selection; }
    const QString &query() const { return m_query; }
    bool developerToolsEnabled() const { return m_developerTools; }
    QList<SettingsGroupSections> groups() const { return groupedSections(m_developerTools); }
    // The grouping after the search.
    QList<SettingsGroupSections> visibleGroups() const;

    // Each time the screen comes on screen: the stored section (an older name as the section it
    // stands for; anything unknown or hidden as General), then the pending request.
    // Answers whether a request was pending, which the caller then clears.
    bool restore(const std::optional<QString> &pendingRawValue);
    // A requested section is selected (and the search cleared) when it can be shown; a request
    // that cannot is dropped. Answers whether one was pending.
    bool consumePending(const std::optional<QString> &pendingRawValue);

    void setSelection(SettingsSection section);
    void setQuery(const QString &query);
    // Off while Developer is selected moves to General.
    void setDeveloperToolsEnabled(bool enabled);

Q_SIGNALS:
    void selectionChanged(SettingsSection section);
    void queryChanged(const QString &query);
    void groupsChanged();

private:
    UserDefaults &m_defaults;
    bool m_developerTools;
    SettingsSection m_selection = SettingsSection::General;
    QString m_query;
};
