#pragma once

#include "api/artifact_ref.h"
#include "memory/artifacts/produced_rule.h"
#include "memory/memory_records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The workspace's files grouped by the room that produced them, by ProducedRule: a file belongs
// to the room of the first "produced" relationship that targets it, else to the room whose
// message attached it, else to the room it names itself; files no room claims form one
// "Unfiled" group, always last; bug reports are left out.
// Pure values and rules; the store that loads them is ArtifactNavStore.
namespace ArtifactNav {

struct File
{
    ArtifactRef ref;
    QString createdAt; // as the server sent it
    std::optional<QString> authorSource; // the metadata's "source"
    friend bool operator==(const File &, const File &) = default;
};

struct Group
{
    std::optional<QString> roomID; // none only for the unfiled group
    QString roomName;
    QList<File> files; // newest first

    // The room id, or "__unfiled__".
    QString id() const;
    friend bool operator==(const Group &, const Group &) = default;
};

inline const QString unfiledID = QStringLiteral("__unfiled__");
inline const QString unfiledName = QStringLiteral("Unfiled");

// `attached`: the rooms whose messages attached files (`ProducedRule::attachedIndex`).
QList<Group> buildGroups(const QList<MemoryObjectDTO> &objects,
                         const QList<RelationshipDTO> &relationships,
                         const std::optional<QString> &selectedArtifactID,
                         const QHash<QString, ProducedRule::Room> &attached = {});
// Newest first by the stamps as text; equal stamps keep their order.
QList<File> sortedFiles(QList<File> files);
// The pinned room first, then the newer newest stamp, then the name (case ignored).
bool groupPrecedes(const Group &a, const Group &b, const std::optional<QString> &pinnedRoomID);
// The files whose name contains the trimmed query (case ignored); groups left empty dropped.
QList<Group> filtered(const QList<Group> &groups, const QString &query);
// The groups of one room (never the unfiled one); all of them without an id.
QList<Group> groups(const QList<Group> &groups, const std::optional<QString> &inRoom);
// The sections a files list opens with: the one holding the selected file, else the first.
QSet<QString> initialExpansion(const QList<Group> &groups,
                               const std::optional<QString> &selectedID);

// A file row's second line: the type label, then " · " and the size when it has one.
QString subtitle(const ArtifactRef &ref);

// How many of a list's groups are drawn under the 400-file cap: whole groups while fewer than
// 400 files are counted, the first always; the files of the rest are hidden.
struct CappedGroups
{
    int shownGroups = 0;
    int hiddenFiles = 0;
    friend bool operator==(const CappedGroups &, const CappedGroups &) = default;
};
inline constexpr int rowCap = 400;
CappedGroups capped(const QList<Group> &groups);

} // namespace ArtifactNav
