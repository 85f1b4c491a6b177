/*
 * Holds the settings screen's selection, query and developer switch, and settles which section a
 * stored or requested name leads to. Both kinds of name pass through shownSection() and are
 * checked against groups(), not visibleGroups(), so a search in progress cannot rule a section
 * out. Each setter ignores an unchanged value and updates its member before it signals.
 */
#include "settings_shell_model.h"

#include "foundation/user_defaults.h"

SettingsShellModel::SettingsShellModel(UserDefaults &defaults, bool developerToolsEnabled,
                                       QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_developerTools(developerToolsEnabled)
{ }

QList<SettingsGroupSections> SettingsShellModel::visibleGroups() const
{
    return searchedGroups(groups(), m_query);
}

bool SettingsShellModel::restore(const std::optional<QString> &pendingRawValue)
{
    const QString stored
        = m_defaults.stringValue(lastSectionKey, rawValue(SettingsSection::General));
    const std::optional<SettingsSection> parsed = settingsSectionFromRawValue(stored);
    SettingsSection restored = parsed ? shownSection(*parsed) : SettingsSection::General;
    if (!containsSection(groups(), restored))
        restored = SettingsSection::General;
    // When this changes the selection, the new name is written back: a stored "sync" selects Data
    // and is saved as "storage".
    setSelection(restored);
    return consumePending(pendingRawValue);
}

bool SettingsShellModel::consumePending(const std::optional<QString> &pendingRawValue)
{
    if (!pendingRawValue)
        return false;
    if (const std::optional<SettingsSection> parsed
        = settingsSectionFromRawValue(*pendingRawValue)) {
        const SettingsSection wanted = shownSection(*parsed);
        if (containsSection(groups(), wanted)) {
            setSelection(wanted);
            setQuery(QString());
        }
    }
    // True even for a dropped request, so that the caller clears it and it is not tried again.
    return true;
}

void SettingsShellModel::setSelection(SettingsSection section)
{
    if (section == m_selection)
        return;
    m_selection = section;
    m_defaults.setValue(lastSectionKey, rawValue(section));
    Q_EMIT selectionChanged(section);
}

void SettingsShellModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged(query);
}

void SettingsShellModel::setDeveloperToolsEnabled(bool enabled)
{
    if (enabled == m_developerTools)
        return;
    m_developerTools = enabled;
    Q_EMIT groupsChanged();
    // The groups are announced first, so their listeners may still read Developer as the
    // selection; the move to General follows with its own signal.
    if (!enabled && m_selection == SettingsSection::Developer)
        setSelection(SettingsSection::General);
}
