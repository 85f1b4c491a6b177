#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The sections of the settings screen. Their raw values are what "tallowin.settings.lastSection"
// and a requested section hold. The first twelve are listed in the sidebar (Developer only with
// developer tools on); the last five are older names that stand for a listed section.
enum class SettingsSection {
    General,
    Account,
    Developer,
    Agents,
    AiProviders,
    Runtime,
    Profile,
    Recipes,
    Integrations,
    Data,
    Archive,
    Reset,
    Sync,
    Permissions,
    Access,
    Rooms,
    Workspace,
};

// The sidebar's four headings, in order.
enum class SettingsGroupID { Dizuri, Agents, Workspace, Advanced };

// Where a pane's settings live, shown as the chip beside its title.
enum class SettingsScope { ThisMac, Workspace, Account };

QString rawValue(SettingsSection section);
// Exact match over the seventeen raw values.
std::optional<SettingsSection> settingsSectionFromRawValue(const QString &raw);
QString title(SettingsSection section);
QString subtitle(SettingsSection section);
QString symbolName(SettingsSection section);
// Lower case; none for the five unlisted sections.
const QStringList &keywords(SettingsSection section);
SettingsGroupID group(SettingsSection section);
// The listed section an unlisted one stands for (Sync, Permissions and Access: Data; Rooms and
// Workspace: Reset); a listed one stands for itself.
SettingsSection shownSection(SettingsSection section);

QString rawValue(SettingsGroupID group);
std::optional<SettingsGroupID> settingsGroupFromRawValue(const QString &raw);
QString title(SettingsGroupID group);

// "This computer only", "This workspace", "Your account".
QString label(SettingsScope scope);
QString symbolName(SettingsScope scope);

// The first twelve sections, in order.
const QList<SettingsSection> &listedSections();

struct SettingsGroupSections
{
    SettingsGroupID group;
    QList<SettingsSection> sections;
    bool operator==(const SettingsGroupSections &) const = default;
};

// The listed sections under their headings, Developer only when `developerToolsEnabled`; a
// heading left with no section is dropped.
QList<SettingsGroupSections> groupedSections(bool developerToolsEnabled);
// The sections of `groups` whose title, subtitle or a keyword contains the query (trimmed and
// lower-cased); all of them for a blank query. Order is kept; empty headings are dropped.
QList<SettingsGroupSections> searchedGroups(const QList<SettingsGroupSections> &groups,
                                            const QString &query);
bool containsSection(const QList<SettingsGroupSections> &groups, SettingsSection section);
