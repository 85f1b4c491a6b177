#pragma once

#include "discussion_mode.h"
#include "discussion_threads_model.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class DirectMessageOpener;
class UserDefaults;

// The discussion list panel's state without its window: the selection and what follows from it,
// direct-message requests and read marks, the new-discussion sheet's fields, rename, reset and
// their notices. Main thread only; every change is announced by `changed`.
class DiscussionListController final : public QObject
{
    Q_OBJECT
public:
    static inline const QString lastCoordinatorKey
        = QStringLiteral("tallowin.prefs.lastCoordinator");

    // The agents that may coordinate a new discussion, in the picker's order.
    using Candidates = std::function<QList<DiscussionAgent>()>;

    struct ResetNotice
    {
        bool failed = false;
        QString text;

        // "Discussions reset", or "Couldn't reset discussions" for a failure.
        QString title() const;
        bool operator==(const ResetNotice &) const = default;
    };

    DiscussionListController(std::unique_ptr<DiscussionThreadsModel> model,
                             DirectMessageOpener &opener, UserDefaults &defaults,
                             Candidates candidates, QObject *parent = nullptr);
    ~DiscussionListController() override;

    DiscussionThreadsModel &model() const { return *m_model; }

    // Selection: none is the Lobby, "dm_…" a direct message, anything else a discussion.
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    // Marks the direct message left, then the one entered, read.
    void select(std::optional<QString> id);
    std::optional<DirectMessage> selectedDirectMessage() const;
    std::optional<QString> selectedTitle() const;
    std::optional<QString> selectedCoordinatorId() const;
    DiscussionMode mode() const;
    // The conversation knows its coordinator: always for the Lobby, else once the list loaded.
    bool coordinatorResolved() const;

    // The panel came on screen: a waiting request is opened, the selected one marked read.
    // Later requests are opened as they come while it is shown.
    void appear();
    void disappear();
    void consumeDirectMessageRequest();
    QCoro::Task<void> showDirectMessage(QString agentId);
    const std::optional<QString> &dmError() const { return m_dmError; }
    void clearDmError();

    // New discussion.
    void beginNewDiscussion();
    bool creating() const { return m_creating; }
    void cancelNewDiscussion();
    const QList<DiscussionAgent> &coordinatorCandidates() const { return m_candidates; }
    QString draftName;
    QString draftPurpose;
    std::optional<QString> draftCoordinator;
    bool canCreate() const;
    QCoro::Task<bool> submitNewDiscussion();
    QString lastCoordinator() const;

    // Rename.
    void beginRename(const Discussion &discussion);
    const std::optional<Discussion> &renameTarget() const { return m_renameTarget; }
    void closeRename();
    QCoro::Task<void> submitRename(QString text, Discussion discussion);

    // Delete from a row's menu; the Lobby is selected when the selected one goes. A refused or
    // failed delete keeps the row and holds the failure's text until it is shown.
    QCoro::Task<bool> deleteDiscussion(Discussion discussion);
    const std::optional<QString> &deleteError() const { return m_deleteError; }
    void clearDeleteError();

    // Reset.
    QCoro::Task<void> confirmReset();
    const std::optional<ResetNotice> &resetNotice() const { return m_resetNotice; }
    void clearResetNotice();

Q_SIGNALS:
    void changed();
    // The conversation beside the list must be built anew.
    void modeChanged();

private:
    std::unique_ptr<DiscussionThreadsModel> m_model;
    DirectMessageOpener &m_opener;
    UserDefaults &m_defaults;
    Candidates m_sourceCandidates;
    QList<DiscussionAgent> m_candidates;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_dmError;
    std::optional<QString> m_deleteError;
    std::optional<Discussion> m_renameTarget;
    std::optional<ResetNotice> m_resetNotice;
    bool m_creating = false;
    bool m_shown = false;
};

// "Cleared 1 message.", "Cleared 3 messages."
QString clearedMessagesText(qint64 count);
