#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Everything this program writes outside its own data folder, one row each, with what a factory
// reset does to it: the reset takes back each row it removes (`takeBackOutsideEntries`, after the
// data folder) and logs each row it leaves with why; its program test looks for every row's
// files after a reset.
enum class OutsideEntry {
    // The login item that starts the hosting at login ("Keep hosting").
    LoginItem,
    // The "tallowin" MCP entries, hooks, skills, rules and commands in each coding tool's own
    // files under the home folder, and the tools' approvals of the agents' folders.
    ToolEntries,
    // The backups the installers made of those files before they changed them.
    ToolBackups,
    // The cache folders: the Journal's previews, scratch copies, downloaded models.
    Caches,
    // The session's scratch folders in the runtime folder.
    RuntimeScratch,
    // The credentials and keys in the keyring (the reset's keyring step).
    Keyring,
    // The settings file (the reset's preferences step empties it).
    Settings,
    // The launcher and link-handler entry the installation put in place.
    LauncherEntry,
    // The coding tools the setup installed into the home folder.
    InstalledTools,
    // The coding tools' own records of the sessions the agents ran.
    ToolHistories,
};

enum class OutsideReset {
    // Taken back at every reset.
    Removes,
    // Taken back when the reset removes the MCP setup from the tools (its option); left as it
    // is otherwise, as the person chose.
    RemovesWithTheTools,
    // Left: `why` says why.
    Leaves,
};

// Where the rows live for this run.
struct OutsidePlaces
{
    QString home;
    // The login item's file.
    QString loginItem;
    QStringList cacheFolders;
    // The runtime folder's scratch folder; none without a runtime folder.
    std::optional<QString> runtimeScratch;
    // The agents' working folders (in the data folder), whose approvals the tools keep.
    QString workspacesFolder;

    // The program's own places, from the environment.
    static OutsidePlaces standard(const QString &loginItem);
};

struct OutsideRow
{
    OutsideEntry entry;
    // What the reset log and its summary call it.
    QString name;
    OutsideReset reset;
    // Why the reset leaves it (empty for a row it takes back).
    QString why;
    // What of it is on disk now (none for a row of no files of its own here).
    std::function<QStringList(const OutsidePlaces &)> present;
};

// Every row, in the order of the enumeration.
const QList<OutsideRow> &outsideEntries();

// What taking back did: the first failure, worded for the person, and the log's lines (each row
// removed or left, and why).
struct OutsideTakeBack
{
    std::optional<QString> failure;
    QStringList lines;
};

// Removes the files of every row the reset removes (those of the tools' rows only when
// `toolsDisconnected`), going on past what cannot be removed. Rows with no files of their own
// here (the tools' entries, taken out by the disconnect step; the keyring and settings, by their
// steps) are only looked at.
OutsideTakeBack takeBackOutsideEntries(const OutsidePlaces &places, bool toolsDisconnected);

// The reset summary's sentence naming the rows it always leaves.
QString outsideEntriesLeftSentence();
