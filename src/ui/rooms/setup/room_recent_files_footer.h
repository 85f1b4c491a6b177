#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/journal/journal_records.h"
#include "ui/artifacts/artifact_authors.h"
#include "ui/rooms/setup/room_recent_files_footers.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AgentAvatar;
class APIClient;
class ArtifactNavStore;
class BugReportRecording;
class JournalPreviewStore;
class QHBoxLayout;
class QPushButton;
class PersonaReading;
class RoomLeadFileStore;
class TWDot;
class TWText;
class UserDefaults;
class WorkspaceRosterStore;

namespace TallowinKit {
class Clock;
}

// The thumbnail of a room's lead file, 128 by 80: the journal's picture of it, scaled to cover
// the tile and cropped with its top kept, once the shared preview store holds one; the icon of
// the file's kind until then and for good when it cannot have one. Asks the store for the
// picture when shown and whenever its key (the item, the appearance) changes.
class RoomLeadPreview final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize tileSize {128, 80};

    RoomLeadPreview(JournalPreviewStore &store, APIClient &api, QWidget *parent = nullptr);

    void setLead(const RoomBoardFile &file, const std::optional<JournalDeliverable> &item,
                 const QString &workspaceID);
    // The store key for the appearance the tile is drawn in; none without an item.
    std::optional<QString> key() const;
    bool showsPicture() const;
    QSize sizeHint() const override { return tileSize; }

    // The part of `image` a tile of `tile` shows: the whole width or height covered, centred
    // across, its top kept.
    static QRectF coverSource(const QSizeF &image, const QSizeF &tile);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void request();

    JournalPreviewStore &m_store;
    APIClient &m_api;
    RoomBoardFile m_file;
    std::optional<JournalDeliverable> m_item;
    QString m_workspaceID;
    std::optional<QString> m_requestedKey;
};

// One further file: the new dot, the kind icon, the name, then its task and age.
class RoomRecentFileRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RoomRecentFileRow(QWidget *parent);
    void setFile(const QString &name, const QString &meta, bool isNew);
    const QString &name() const { return m_name; }
    const QString &meta() const { return m_meta; }
    bool isNew() const { return m_new; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_meta;
    bool m_new = false;
};

// The strip under a room's board: the newest file large (its tile, name, producer, task and
// age, "Open"), up to three more as rows, and a link to all of them in Files. Its files are the
// room's produced links and the workspace's files the shared rule files under the room (those
// a message sent in the room attached, those that name the room themselves), as Files lists
// them. A dot marks each file newer than the room's seen-through marker in
// "room.files.seenThrough"; opening a file moves the marker up to that file, never back. With no
// file but every task done it shows a one-line hint, once the room's files are read and none is
// found; otherwise nothing. A narrow strip leaves out the further files, then the tile, rather
// than laying one part over another.
class RoomRecentFilesFooter final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString seenThroughKey = QStringLiteral("room.files.seenThrough");

    // The lead's object, its thumbnail and the room's files are fetched through `api`.
    RoomRecentFilesFooter(APIClient &api, UserDefaults &defaults, JournalPreviewStore &previews,
                          const PersonaReading &recipes, BugReportRecording &claims,
                          const TallowinKit::Clock &clock, QWidget *parent = nullptr);
    ~RoomRecentFilesFooter() override;

    void setInputs(const RoomRecentFilesFooterInputs &inputs);

    static std::optional<QString> readSeenThrough(const QString &roomID,
                                                  const UserDefaults &defaults);
    static void advanceSeenThrough(const QString &roomID, const QString &timestamp,
                                   UserDefaults &defaults);

    void syncSeenThrough();
    bool isNew(const RoomBoardFile &file) const;
    void open(const RoomBoardFile &file);
    // "<task title>" · <age>; either part alone; empty without both.
    QString metaLine(const RoomBoardFile &file) const;
    // The producer's name and a middle dot; none when unknown or only guessed.
    std::optional<QString> authorText() const;

    const std::optional<QString> &seenThrough() const { return m_seenThrough; }
    RoomLeadFileStore &leadStore() const { return *m_lead; }
    RoomLeadPreview *leadTile() const { return m_tile; }
    QAbstractButton *leadButton() const { return m_tileButton; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *allFilesButton() const { return m_all; }
    QList<RoomRecentFileRow *> rows() const { return m_rows; }
    bool leadIsMarkedNew() const;
    bool showsStrip() const;
    bool showsHint() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitStrip();
    // Shows `inputs` as they are.
    void apply(const RoomRecentFilesFooterInputs &inputs);
    // The room's files in the workspace, read again when what the room shows changes.
    void refreshRoomFiles();
    // `inputs` with the workspace's files of the room they lack, newest first.
    RoomRecentFilesFooterInputs withRoomFiles(RoomRecentFilesFooterInputs inputs) const;
    // Every task done, and the room's files read and none found.
    bool showsNothingProduced() const;
    void render();
    void renderByline();
    void applyChrome();
    std::optional<ArtifactAuthors::Author> leadAuthor() const;
    void startLeadTask();

    APIClient &m_api;
    UserDefaults &m_defaults;
    JournalPreviewStore &m_previews;
    const PersonaReading &m_recipes;
    BugReportRecording &m_claims;
    const TallowinKit::Clock &m_clock;
    RoomRecentFilesFooterInputs m_given; // as the board gave them
    RoomRecentFilesFooterInputs m_inputs; // with the room's other files
    ArtifactNavStore *m_roomFiles = nullptr;
    QString m_roomFilesKey;
    int m_roomFilesReads = 0; // the reads started; only the last one's end counts
    bool m_roomFilesRead = true;
    RoomLeadFileStore *m_lead = nullptr;
    std::optional<QString> m_seenThrough;
    QString m_leadTaskID; // the lead object the running lead task loads
    QString m_syncedRoom;
    bool m_stripShown = false;
    struct ResolvedAuthor
    {
        QString source;
        QList<DiscussionAgent> agents;
        std::optional<ArtifactAuthors::Author> author;
    };
    mutable std::optional<ResolvedAuthor> m_author;

    QWidget *m_hint = nullptr;
    QWidget *m_strip = nullptr;
    QAbstractButton *m_tileButton = nullptr;
    RoomLeadPreview *m_tile = nullptr;
    QWidget *m_leadLines = nullptr;
    QWidget *m_furtherDivider = nullptr;
    QWidget *m_further = nullptr;
    TWDot *m_leadDot = nullptr;
    TWText *m_leadName = nullptr;
    QWidget *m_byline = nullptr;
    QHBoxLayout *m_bylineRow = nullptr;
    AgentAvatar *m_avatar = nullptr;
    TWText *m_authorLabel = nullptr;
    TWText *m_leadMeta = nullptr;
    QPushButton *m_open = nullptr;
    QList<RoomRecentFileRow *> m_rows;
    QPushButton *m_all = nullptr;
};

// The footers the room boards show, made over the program's stores.
class RoomRecentFilesViews final : public RoomRecentFilesFooters
{
public:
    RoomRecentFilesViews(APIClient &api, UserDefaults &defaults, JournalPreviewStore &previews,
                         const PersonaReading &recipes, BugReportRecording &claims,
                         const TallowinKit::Clock &clock);
    QWidget *makeFooter(QWidget *parent) override;
    void update(QWidget *footer, const RoomRecentFilesFooterInputs &inputs) override;

private:
    APIClient &m_api;
    UserDefaults &m_defaults;
    JournalPreviewStore &m_previews;
    const PersonaReading &m_recipes;
    BugReportRecording &m_claims;
    const TallowinKit::Clock &m_clock;
};
