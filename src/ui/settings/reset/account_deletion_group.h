#pragma once

#include "api/http_method.h"
#include "ui/kit/dialog_spec.h"
#include "ui/settings/reset/account_deletion_records.h"

#include <QCoroTask>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class APIClient;
class HelpLinks;
class QPushButton;
class SettingsGroup;
class TWDialogCenter;
class TWDialogRequester;
class TWLoader;
class TWText;

// The Account pane's "Delete account" group: schedules the account's deletion behind a dialog
// that lists what happens to each workspace, shows when a scheduled deletion purges the account,
// and cancels it. The server keeps all of it; the group shows its last reply, and nothing at
// all until a read succeeds.
class AccountDeletionGroup final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/api/me/account-deletion");
    static inline const QString failedText = QStringLiteral("That didn't work. Try again.");

    // The reply of a cancel; its value is never inspected.
    struct Cancelled
    {
        bool cancelled = false;

        static std::optional<Cancelled> fromJson(const QJsonValue &value);
    };

    // Without a client the group stays hidden and its buttons do nothing. Reads the state at
    // once.
    AccountDeletionGroup(APIClient *api, HelpLinks &help, TWDialogCenter &dialogs,
                         QWidget *parent = nullptr);

    // The footnote for a state: the purge moment when one is scheduled and readable, else the
    // 7-day note.
    static QString footnoteText(const AccountDeletionStateDTO &state,
                                const QLocale &locale = QLocale(),
                                const QTimeZone &zone = QTimeZone::systemTimeZone());
    // The confirmation's body for a plan.
    static QString planText(const AccountDeletionPlanDTO &plan);

    // Reads the state; any failure hides the group.
    QCoro::Task<> load();
    // POST schedules the deletion, DELETE cancels it and reads the state again.
    QCoro::Task<> send(HTTPMethod method);

    const std::optional<AccountDeletionStateDTO> &state() const { return m_state; }
    bool isConfirming() const { return m_confirming; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    // The dialog spec while the confirmation is wanted.
    std::optional<TWDialogSpec> confirmDialog();

    // "Keep my account" while a deletion is scheduled, "Delete account…" otherwise.
    QPushButton *keepButton() const { return m_keep; }
    QPushButton *deleteButton() const { return m_delete; }
    TWText *errorLabel() const { return m_errorLabel; }
    TWLoader *spinner() const { return m_spinner; }
    SettingsGroup *group() const { return m_group; }

private:
    void pressAction();
    void setConfirming(bool confirming);
    void refresh();

    APIClient *m_api;
    std::optional<AccountDeletionStateDTO> m_state;
    bool m_confirming = false;
    bool m_busy = false;
    std::optional<QString> m_error;

    SettingsGroup *m_group;
    QWidget *m_row;
    QPushButton *m_keep;
    QPushButton *m_delete;
    TWLoader *m_spinner;
    TWText *m_errorLabel;
    TWDialogRequester *m_requester;
};
