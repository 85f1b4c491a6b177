#include "agents/terminal/terminal_dock_layout.h"

#include <QJsonArray>

QString terminalSplitOrientationText(TerminalSplitOrientation orientation)
{
    return orientation == TerminalSplitOrientation::Vertical ? QStringLiteral("vertical")
                                                             : QStringLiteral("horizontal");
}

std::optional<TerminalSplitOrientation> terminalSplitOrientation(const QString &text)
{
    if (text == QLatin1String("horizontal"))
        return TerminalSplitOrientation::Horizontal;
    if (text == QLatin1String("vertical"))
        return TerminalSplitOrientation::Vertical;
    return std::nullopt;
}

std::optional<TerminalTab> TerminalDockLayout::selectedTab() const
{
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
    if (tab->panes.isEmpty())
        removeTab(tabID);
}

namespace {
std::optional<QString> requiredString(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Absent is fine (none); present it must be a string. Null counts as absent.
bool optionalString(const QJsonObject &json, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}
} // namespace

QJsonObject toJson(const TerminalPane &pane)
{
    QJsonObject json {{QStringLiteral("id"), pane.id}, {QStringLiteral("title"), pane.title}};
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

std::optional<TerminalPane> terminalPaneFromJson(const QJsonObject &json)
{
    TerminalPane pane;
    const auto id = requiredString(json, QStringLiteral("id"));
    const auto title = requiredString(json, QStringLiteral("title"));
    if (!id || !title || !optionalString(json, QStringLiteral("sessionID"), pane.sessionID))
        return std::nullopt;
    pane.id = *id;
    pane.title = *title;
    return pane;
}

std::optional<TerminalTab> terminalTabFromJson(const QJsonObject &json)
{
    const auto id = requiredString(json, QStringLiteral("id"));
    const auto name = requiredString(json, QStringLiteral("name"));
    const auto orientationText = requiredString(json, QStringLiteral("splitOrientation"));
    const QJsonValue panesValue = json.value(QStringLiteral("panes"));
    if (!id || !name || !orientationText || !panesValue.isArray())
        return std::nullopt;
    const auto orientation = terminalSplitOrientation(*orientationText);
    if (!orientation)
        return std::nullopt;
    TerminalTab tab {*id, *name, {}, *orientation};
    for (const QJsonValue &value : panesValue.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const auto pane = terminalPaneFromJson(value.toObject());
        if (!pane)
            return std::nullopt;
        tab.panes.append(*pane);
    }
    return tab;
}

std::optional<TerminalDockLayout> terminalDockLayoutFromJson(const QJsonObject &json)
{
    const QJsonValue tabsValue = json.value(QStringLiteral("tabs"));
    if (!tabsValue.isArray())
        return std::nullopt;
    TerminalDockLayout layout;
    if (!optionalString(json, QStringLiteral("selectedTabID"), layout.selectedTabID))
        return std::nullopt;
    for (const QJsonValue &value : tabsValue.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const auto tab = terminalTabFromJson(value.toObject());
        if (!tab)
            return std::nullopt;
        layout.tabs.append(*tab);
    }
    return layout;
}
