#pragma once

#include "memory/object_detail_records.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/journal/journal_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class APIClient;

// The memory object of a room's lead file, fetched whole: who produced it and what its preview
// tile shows. Keeps only the object fetched last. Every failure is silent and stores nothing,
// so the next load of that id asks again. Main thread.
class RoomLeadFileStore final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QHash<QString, MemoryObjectDetailDTO> &loaded() const { return m_loaded; }

    // Fetches the object unless it is the one held; a success replaces what is held. Loads
    // running when `cancel` is called store nothing.
    QCoro::Task<> load(QString objectID, QString workspaceID, APIClient &api);
    void cancel() { ++m_epoch; }

    // The producer the file's object records (its metadata's "source" text); none while the
    // object is not held.
    static std::optional<QString> leadSource(const QHash<QString, MemoryObjectDetailDTO> &loaded,
                                             const RoomBoardFile &file);
    // The file as a journal output for its tile; none while the object is not held or when it
    // is no artifact. Dated `now` when its creation time does not read.
    static std::optional<JournalDeliverable>
    leadDeliverable(const QHash<QString, MemoryObjectDetailDTO> &loaded, const RoomBoardFile &file,
                    const QDateTime &now);

Q_SIGNALS:
    void loadedChanged();

private:
    QHash<QString, MemoryObjectDetailDTO> m_loaded;
    quint64 m_epoch = 0;
};
