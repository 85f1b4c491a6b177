/*
 * Edits a console's tab layout in memory and turns it into JSON and back. Removing a pane can
 * remove its tab, and removing a tab can move the selection, so both rules live in the two removal
 * methods. Writing nests layout, tabs and panes; reading takes the fields first and checks the
 * reader once at the end, so a caller gets a whole record or none.
 */
#include "agents/terminal/terminal_dock_layout.h"

#include "foundation/json_decoding.h"

#include <QJsonArray>

QString terminalSplitOrientationText(TerminalSplitOrientation orientation)
{
    return orientation == TerminalSplitOrientation::Vertical ? QStringLiteral("vertical")
                                                             : QStringLiteral("horizontal");
}

std::optional<TerminalSplitOrientation> terminalSplitOrientation(const QString &text)
{
    // The match is exact and case-sensitive: "Vertical" gives none, which makes reading the tab
    // fail.
    if (text == QLatin1String("horizontal"))
        return TerminalSplitOrientation::Horizontal;
    if (text == QLatin1String("vertical"))
        return TerminalSplitOrientation::Vertical;
    return std::nullopt;
}

std::optional<TerminalTab> TerminalDockLayout::selectedTab() const
{
    // Only a missing selection falls back to the last tab. A selected id that matches no tab gives
    // none, so callers must handle an empty result even when tabs exist.
    if (!selectedTabID) {
        if (tabs.isEmpty())
            return std::nullopt;
        return tabs.last();
    }
    for (const TerminalTab &tab : tabs) {
        if (tab.id == *selectedTabID)
            return tab;
    }
    return std::nullopt;
}

void TerminalDockLayout::removeTab(const QString &id)
{
    tabs.removeIf([&id](const TerminalTab &tab) { return tab.id == id; });
    // An unset selection never equals an id, so it stays unset. With tabs A, B, C and A selected,
    // removing A selects C; removing B leaves A selected.
    if (selectedTabID == id) {
        if (tabs.isEmpty())
            selectedTabID.reset();
        else
            selectedTabID = tabs.last().id;
    }
}

void TerminalDockLayout::removePane(const QString &paneID, const QString &tabID)
{
    const auto tab = std::find_if(tabs.begin(), tabs.end(),
                                  [&tabID](const TerminalTab &t) { return t.id == tabID; });
    if (tab == tabs.end())
        return;
    tab->panes.removeIf([&paneID](const TerminalPane &pane) { return pane.id == paneID; });
    // The iterator must not be used past this call, which may erase the tab it points to. The test
    // runs even if no pane matched, so a tab that was already empty goes too.
    if (tab->panes.isEmpty())
        removeTab(tabID);
}

QJsonObject toJson(const TerminalPane &pane)
{
    QJsonObject json {{QStringLiteral("id"), pane.id}, {QStringLiteral("title"), pane.title}};
    // An unset id leaves the key out instead of writing null, so it reads back as unset.
    if (pane.sessionID)
        json.insert(QStringLiteral("sessionID"), *pane.sessionID);
    return json;
}

QJsonObject toJson(const TerminalTab &tab)
{
    QJsonArray panes;
    for (const TerminalPane &pane : tab.panes)
        panes.append(toJson(pane));
    return {
        {QStringLiteral("id"), tab.id},
        {QStringLiteral("name"), tab.name},
        {QStringLiteral("panes"), panes},
        {QStringLiteral("splitOrientation"), terminalSplitOrientationText(tab.splitOrientation)}};
}

QJsonObject toJson(const TerminalDockLayout &layout)
{
    QJsonArray tabs;
    for (const TerminalTab &tab : layout.tabs)
        tabs.append(toJson(tab));
    QJsonObject json {{QStringLiteral("tabs"), tabs}};
    if (layout.selectedTabID)
        json.insert(QStringLiteral("selectedTabID"), *layout.selectedTabID);
    return json;
}

std::optional<TerminalPane> TerminalPane::fromJson(const QJsonValue &json)
{
    Json::ObjectReader reader(json);
    TerminalPane pane;
    pane.id = reader.required<QString>(QLatin1String("id"));
    pane.sessionID = reader.optional<QString>(QLatin1String("sessionID"));
    pane.title = reader.required<QString>(QLatin1String("title"));
    if (!reader.ok())
        return std::nullopt;
    return pane;
}

std::optional<TerminalTab> TerminalTab::fromJson(const QJsonValue &json)
{
    Json::ObjectReader reader(json);
    TerminalTab tab;
    tab.id = reader.required<QString>(QLatin1String("id"));
    tab.name = reader.required<QString>(QLatin1String("name"));
    tab.panes = reader.required<QList<TerminalPane>>(QLatin1String("panes"));
    const auto orientation
        = terminalSplitOrientation(reader.required<QString>(QLatin1String("splitOrientation")));
    // An unknown orientation is still a valid string to the reader, so it needs its own test
    // beside ok().
    if (!reader.ok() || !orientation)
        return std::nullopt;
    tab.splitOrientation = *orientation;
    return tab;
}

std::optional<TerminalDockLayout> terminalDockLayoutFromJson(const QJsonObject &json)
{
    Json::ObjectReader reader(json);
    TerminalDockLayout layout;
    layout.tabs = reader.required<QList<TerminalTab>>(QLatin1String("tabs"));
    layout.selectedTabID = reader.optional<QString>(QLatin1String("selectedTabID"));
    if (!reader.ok())
        return std::nullopt;
    return layout;
}
