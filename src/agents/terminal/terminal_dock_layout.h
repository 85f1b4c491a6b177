#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// How a tab lays out its panes: side by side or one above the other.
enum class TerminalSplitOrientation { Horizontal, Vertical };

QString terminalSplitOrientationText(TerminalSplitOrientation orientation);
std::optional<TerminalSplitOrientation> terminalSplitOrientation(const QString &text);

// One pane of a tab, named by the id of the runtime behind it.
struct TerminalPane
{
    QString id;
    std::optional<QString> sessionID;
    QString title;

    bool operator==(const TerminalPane &) const = default;
    static std::optional<TerminalPane> fromJson(const QJsonValue &json);
};

struct TerminalTab
{
    QString id;
    QString name;
    QList<TerminalPane> panes;
    TerminalSplitOrientation splitOrientation = TerminalSplitOrientation::Horizontal;

    bool operator==(const TerminalTab &) const = default;
    static std::optional<TerminalTab> fromJson(const QJsonValue &json);
};

// A console's tabs and panes as plain data; the live processes are the runtimes. Removals
// never leave an empty tab behind and move a removed selection to the last tab.
struct TerminalDockLayout
{
    QList<TerminalTab> tabs;
    std::optional<QString> selectedTabID;

    bool operator==(const TerminalDockLayout &) const = default;

    static TerminalDockLayout empty() { return {}; }

    // The selected tab; the last tab when nothing is selected.
    std::optional<TerminalTab> selectedTab() const;
    void removeTab(const QString &id);
    void removePane(const QString &paneID, const QString &tabID);
};

// The keyed JSON form of the three records. Reading (here and the records' fromJson) fails
// (none) on a missing required key, a value of the wrong type or an unknown orientation.
QJsonObject toJson(const TerminalPane &pane);
QJsonObject toJson(const TerminalTab &tab);
QJsonObject toJson(const TerminalDockLayout &layout);
std::optional<TerminalDockLayout> terminalDockLayoutFromJson(const QJsonObject &json);
