/*
 * Describes the settings sections from one constant table and derives the sidebar from it. Lookups
 * index the table, and the parallel keyword lists, directly by enum value, so the enum, the rows
 * and the lists must keep the same order. Names read from outside go through the parsers, which
 * give nullopt for an unknown one. For the sidebar, groupedSections() sorts the listed sections
 * under their headings and searchedGroups() narrows that result; containsSection() then tells
 * whether a section is in either.
 */
#include "settings_sections.h"

#include "agents/adapters/coding_tools.h"

#include <array>

namespace {

// One section's fixed facts. The pointers refer to string literals, which live as long as the
// program, so a row owns nothing.
struct SectionRow
{
    SettingsSection section;
    // Saved as the last selected section, so a changed spelling makes a value stored earlier
    // unknown, and it is then restored as General.
    const char *raw;
    const char *title;
    const char *subtitle;
    const char *symbol;
    SettingsGroupID group;
    // The section itself for a listed row, otherwise the listed section that took its place.
    SettingsSection shownAs;
};

// In case order.
const std::array<SectionRow, 17> sectionRows {{
    {SettingsSection::General, "preferences", "General",
     "Updates and how Dizuri behaves on this computer.", "gearshape", SettingsGroupID::Dizuri,
     SettingsSection::General},
    {SettingsSection::Account, "account", "Account",
     "The identity this computer is signed in with.", "person.circle", SettingsGroupID::Dizuri,
     SettingsSection::Account},
    {SettingsSection::Developer, "developer", "Developer",
     "Live mirrors of what the agents are doing. For deep debugging only.", "hammer",
     SettingsGroupID::Dizuri, SettingsSection::Developer},
    {SettingsSection::Agents, "agents", "Agents",
     "Every agent and where it’s working. Agents are added and edited on their team.", "person.2",
     SettingsGroupID::Agents, SettingsSection::Agents},
    {SettingsSection::AiProviders, "aiProviders", "Models",
     "The runtimes that answer — local and cloud.", "cpu", SettingsGroupID::Agents,
     SettingsSection::AiProviders},
    {SettingsSection::Runtime, "runtime", "Runtime",
     "How agents launched from this computer ask, act, and receive work.", "shield.lefthalf.filled",
     SettingsGroupID::Agents, SettingsSection::Runtime},
    {SettingsSection::Profile, "profile", "Working style",
     "What your agents are told about how you work.", "compass.drawing", SettingsGroupID::Agents,
     SettingsSection::Profile},
    {SettingsSection::Recipes, "recipes", "Steps",
     "Reusable step lists a board can follow — pick one from the board header or run it by name "
     "in chat.",
     "list.number", SettingsGroupID::Agents, SettingsSection::Recipes},
    {SettingsSection::Integrations, "integrations", "Connections",
     "MCP clients and sources connected to this workspace.", "puzzlepiece.extension",
     SettingsGroupID::Workspace, SettingsSection::Integrations},
    {SettingsSection::Data, "storage", "Data",
     "Where this workspace lives, and what this computer keeps a copy of.", "internaldrive",
     SettingsGroupID::Workspace, SettingsSection::Data},
    {SettingsSection::Archive, "archive", "Archive",
     "Restore what has been archived, or delete it for good.", "archivebox",
     SettingsGroupID::Advanced, SettingsSection::Archive},
    {SettingsSection::Reset, "reset", "Reset", "Undo things, in order of how much they destroy.",
     "arrow.counterclockwise", SettingsGroupID::Advanced, SettingsSection::Reset},
    {SettingsSection::Sync, "sync", "Sync", "Refresh status and offline behavior.",
     "arrow.triangle.2.circlepath", SettingsGroupID::Workspace, SettingsSection::Data},
    {SettingsSection::Permissions, "permissions", "Permissions", "What this workspace allows.",
     "lock.shield", SettingsGroupID::Workspace, SettingsSection::Data},
    {SettingsSection::Access, "access", "Access", "Removed.", "key", SettingsGroupID::Workspace,
     SettingsSection::Data},
    {SettingsSection::Rooms, "rooms", "Rooms", "Reset room settings, or delete rooms.",
     "square.grid.2x2", SettingsGroupID::Advanced, SettingsSection::Reset},
    {SettingsSection::Workspace, "workspace", "Discussions", "Reset discussion history.",
     "bubble.left.and.bubble.right", SettingsGroupID::Advanced, SettingsSection::Reset},
}};

// The index is not checked, so the section must be a real enumerator. Data, for example, is the
// tenth case and reads row 9; a case added in the middle needs its row at the same place, or each
// later section reads its neighbour's row.
const SectionRow &rowOf(SettingsSection section)
{
    return sectionRows[std::size_t(section)];
}

} // namespace

QString rawValue(SettingsSection section)
{
    return QString::fromLatin1(rowOf(section).raw);
}

std::optional<SettingsSection> settingsSectionFromRawValue(const QString &raw)
{
    for (const SectionRow &row : sectionRows) {
        // The comparison is case-sensitive: "storage" gives Data, "Storage" gives nothing.
        if (raw == QLatin1String(row.raw))
            return row.section;
    }
    return std::nullopt;
}

QString title(SettingsSection section)
{
    return QString::fromUtf8(rowOf(section).title);
}

QString subtitle(SettingsSection section)
{
    // Some subtitles hold a curly apostrophe or a long dash, so they must be read as UTF-8;
    // Latin-1 would turn each of these into several wrong characters.
    return QString::fromUtf8(rowOf(section).subtitle);
}

QString symbolName(SettingsSection section)
{
    return QString::fromLatin1(rowOf(section).symbol);
}

// The lists are built at the first call and kept, so the returned reference stays valid and the
// tool kinds are those known at that moment.
const QStringList &keywords(SettingsSection section)
{
    // The update framework's own name is left out: on this platform the package manager updates.
    // The models section is searched by the tools that run local models too, and Runtime's
    // launch flags by the tools that take them.
    static const QStringList models = [] {
        QStringList words;
        for (const CodingTool &tool : CodingTools::all()) {
            if (tool.runsLocalModels)
                words.append(tool.kind);
        }
        return words + QStringList {"openai",   "anthropic", "api key",     "model",
                                    "embedded", "mlx",       "ai providers"};
    }();
    // The fixed words come first, then the kinds the tool contract gives for a first run.
    static const QStringList runtime
        = QStringList {"approvals", "permission", "launch flags", "delivery", "gate"}
        + CodingTools::firstRunKinds();
    // One list per section in case order, the last five empty. A list left out would still
    // compile, since the array fills its end with empty lists, but the lists after the gap would
    // belong to the wrong sections. Words of the older sections sit with the section that replaced
    // them: "sync" is a keyword of Data.
    static const std::array<QStringList, 17> lists {{
        {"updates", "version", "app preferences", "usage", "subscription", "limits", "quota",
         "plan", "hosting", "login item", "start at login", "background", "keep running",
         "menu bar"},
        {"sign in", "sign out", "email", "identity"},
        {"debug mirror", "remote debugger", "pin", "relay", "loopback"},
        {"persona", "recruit", "cast", "seats", "hosts"},
        models,
        runtime,
        {"decision profile", "preamble", "how you work"},
        {"steps", "recipe", "workflow", "phases", "playbook", "procedure", "slash command"},
        {"mcp", "sources", "connect"},
        {"storage", "cache", "sync", "offline", "clear cache", "rename", "workspace name"},
        {"archived", "restore", "delete permanently"},
        {"factory reset", "erase", "delete all rooms", "reset discussions", "start over"},
        {},
        {},
        {},
        {},
        {},
    }};
    return lists[std::size_t(section)];
}

SettingsGroupID group(SettingsSection section)
{
    return rowOf(section).group;
}

SettingsSection shownSection(SettingsSection section)
{
    // One step is enough, since the target is a listed row that stands for itself: Sync gives
    // Data, and Data gives Data.
    return rowOf(section).shownAs;
}

// "agents" and "workspace" are also raw values of sections, so a stored string must go to the
// parser of its own kind.
QString rawValue(SettingsGroupID group)
{
    switch (group) {
    case SettingsGroupID::Dizuri:
        return QStringLiteral("dizuri");
    case SettingsGroupID::Agents:
        return QStringLiteral("agents");
    case SettingsGroupID::Workspace:
        return QStringLiteral("workspace");
    case SettingsGroupID::Advanced:
        return QStringLiteral("advanced");
    }
    // Each enumerator returns above; only a value forced into the enum from outside gets here.
    return {};
}

std::optional<SettingsGroupID> settingsGroupFromRawValue(const QString &raw)
{
    for (const SettingsGroupID group : {SettingsGroupID::Dizuri, SettingsGroupID::Agents,
                                        SettingsGroupID::Workspace, SettingsGroupID::Advanced}) {
        // Comparing with rawValue() keeps each spelling in one place, but a new group must also
        // join the list above to be found.
        if (rawValue(group) == raw)
            return group;
    }
    return std::nullopt;
}

QString title(SettingsGroupID group)
{
    switch (group) {
    case SettingsGroupID::Dizuri:
        return QStringLiteral("Dizuri");
    case SettingsGroupID::Agents:
        return QStringLiteral("Agents");
    case SettingsGroupID::Workspace:
        return QStringLiteral("Workspace");
    case SettingsGroupID::Advanced:
        return QStringLiteral("Advanced");
    }
    return {};
}

QString label(SettingsScope scope)
{
    switch (scope) {
    // The text names the computer in general, whatever the enumerator is called.
    case SettingsScope::ThisMac:
        return QStringLiteral("This computer only");
    case SettingsScope::Workspace:
        return QStringLiteral("This workspace");
    case SettingsScope::Account:
        return QStringLiteral("Your account");
    }
    return {};
}

QString symbolName(SettingsScope scope)
{
    switch (scope) {
    case SettingsScope::ThisMac:
        return QStringLiteral("desktopcomputer");
    case SettingsScope::Workspace:
        return QStringLiteral("building.2");
    case SettingsScope::Account:
        return QStringLiteral("person.circle");
    }
    return {};
}

const QList<SettingsSection> &listedSections()
{
    static const QList<SettingsSection> listed = [] {
        QList<SettingsSection> sections;
        // The bound separates listed rows from older names. A new listed section needs a row
        // before it and the bound raised by one; otherwise the last listed section drops out of
        // the sidebar.
        for (int i = 0; i < 12; ++i)
            sections << sectionRows[std::size_t(i)].section;
        return sections;
    }();
    return listed;
}

// Without developer tools the headings hold 2, 5, 2 and 2 sections; with them the first holds 3.
QList<SettingsGroupSections> groupedSections(bool developerToolsEnabled)
{
    QList<SettingsGroupSections> groups;
    // The outer loop fixes the order of the headings, the inner one the order of sections within
    // each.
    for (const SettingsGroupID id : {SettingsGroupID::Dizuri, SettingsGroupID::Agents,
                                     SettingsGroupID::Workspace, SettingsGroupID::Advanced}) {
        SettingsGroupSections entry {id, {}};
        for (const SettingsSection section : listedSections()) {
            // Leaving Developer out here also makes containsSection() answer false for it, which
            // is how a stored or requested Developer is turned away while the tools are off.
            if (section == SettingsSection::Developer && !developerToolsEnabled)
                continue;
            if (group(section) == id)
                entry.sections << section;
        }
        if (!entry.sections.isEmpty())
            groups << entry;
    }
    return groups;
}

QList<SettingsGroupSections> searchedGroups(const QList<SettingsGroupSections> &groups,
                                            const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return groups;
    // Matches any part of a text, not whole words. The query " Quota " becomes "quota", which
    // neither the title nor the subtitle of General holds, but one of its keywords does, so
    // General is kept. Heading titles are not searched: "advanced" does not bring up Archive and
    // Reset.
    const auto matches = [&needle](SettingsSection section) {
        if (title(section).toLower().contains(needle)
            || subtitle(section).toLower().contains(needle))
            return true;
        for (const QString &keyword : keywords(section)) {
            // Unlike the title and subtitle, keywords are not lower-cased here, so a capital
            // letter in one could never be matched.
            if (keyword.contains(needle))
                return true;
        }
        return false;
    };
    QList<SettingsGroupSections> kept;
    for (const SettingsGroupSections &entry : groups) {
        // Starts empty under the same heading, so the caller's groups stay unchanged.
        SettingsGroupSections found {entry.group, {}};
        for (const SettingsSection section : entry.sections) {
            if (matches(section))
                found.sections << section;
        }
        if (!found.sections.isEmpty())
            kept << found;
    }
    return kept;
}

// The answer depends on the groups passed: the full grouping tells whether a section can be shown,
// a searched one whether it also fits the query. Older names are not in either, so map them with
// shownSection() first.
bool containsSection(const QList<SettingsGroupSections> &groups, SettingsSection section)
{
    for (const SettingsGroupSections &entry : groups) {
        if (entry.sections.contains(section))
            return true;
    }
    return false;
}
