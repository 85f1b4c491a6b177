#pragma once

#include "foundation/hook.h"
#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DiscussionListController;
class DiscussionView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class PersonaReading;
class TWDialogCenter;
class TWDialogRequester;
class TWText;
struct Discussion;
struct DiscussionScreenInputs;

// One row of the discussion list: the "number" symbol and the title, filled when selected; a
// discussion's row ends in its "⋯" menu (Rename, Delete).
class DiscussionListRow final : public QAbstractButton
{
    Q_OBJECT
public:
    // Without a menu: the Lobby row.
    DiscussionListRow(const QString &title, bool withMenu, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The "⋯" button; none on the Lobby row.
    QAbstractButton *menuButton() const { return m_menuButton; }

Q_SIGNALS:
    void renameRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TWText *m_title;
    QAbstractButton *m_menuButton = nullptr;
    bool m_selected = false;
};

// The new-discussion sheet, window-modal over the list's window: name, purpose, coordinator
// (or why there is none), the model's error, Cancel and Create. It edits the controller's
// draft fields; Create asks the controller and the sheet closes when the controller says so.
class NewDiscussionSheet final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString noCandidatesText
        = QStringLiteral("No eligible agents. Add a non-Ollama agent first.");

    NewDiscussionSheet(DiscussionListController &controller, QWidget *parent);

    // Reads the controller's drafts, candidates and error again.
    void refresh();
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *purposeField() const { return m_purpose; }
    QComboBox *coordinatorPicker() const { return m_picker; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLine() const;
    QLabel *noCandidatesLine() const;

private:
    void updateCreate();
    void fitPurpose();

    DiscussionListController &m_controller;
    QLineEdit *m_name;
    QPlainTextEdit *m_purpose;
    QComboBox *m_picker;
    TWText *m_pickerHint;
    TWText *m_noCandidates;
    TWText *m_error;
    QPushButton *m_cancel;
    QPushButton *m_create;
    bool m_filling = false;
};

// The discussion list panel: a 220-px side column (the current team, "Discussions" with its
// options menu and "+", the Lobby and the discussions, scrolling when they outgrow the window)
// beside the conversation screen of the selection, built anew whenever the selected scope
// changes. Rename, reset and a failed direct message are the kit's dialogs; the new-discussion
// sheet is a window-modal dialog.
class DiscussionThreadsView final : public QWidget
{
    Q_OBJECT
public:
    using ConversationFactory
        = std::function<DiscussionView *(const DiscussionScreenInputs &inputs, QWidget *parent)>;

    struct Services
    {
        TWDialogCenter &dialogs;
        // The current team banner reads it.
        const PersonaReading &recipes;
        // Makes the conversation beside the list.
        Required<DiscussionView *(const DiscussionScreenInputs &inputs, QWidget *parent)>
            conversation;
    };

    static constexpr int sideColumnWidth = 220;
    // Rows the list holds at first, and adds each time it is scrolled near its end: a widget a
    // discussion for a workspace of a hundred thousand would stall the window for a minute.
    static constexpr int rowsStep = 200;

    DiscussionThreadsView(Services services, std::unique_ptr<DiscussionListController> controller,
                          QWidget *parent = nullptr);
    ~DiscussionThreadsView() override;

    DiscussionListController &controller() const { return *m_controller; }
    // The deployed team the person works with now, by name.
    std::optional<QString> currentTeamName() const;
    DiscussionView *conversation() const;
    QScrollArea *listArea() const { return m_listArea; }
    DiscussionListRow *lobbyRow() const { return m_lobby; }
    // Shown while the last load of the list failed: its text and the button that loads again.
    QWidget *loadFailure() const { return m_loadFailure; }
    TWText *loadFailureText() const { return m_loadFailureText; }
    QAbstractButton *reloadButton() const { return m_reload; }
    // The discussion's row while the list holds one (see `rowsStep`).
    DiscussionListRow *row(const QString &discussionId) const;
    int rowCount() const { return int(m_rows.size()); }
    QAbstractButton *newDiscussionButton() const { return m_newButton; }
    QAbstractButton *optionsButton() const { return m_optionsButton; }
    NewDiscussionSheet *sheet() const { return m_sheet; }

    // The options menu's "Reset all discussions…".
    void requestReset();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeSideColumn();
    void refresh();
    void refreshRows();
    void refreshBanner();
    void refreshDialogs();
    void refreshSheet();
    void rebuildConversation();
    DiscussionScreenInputs conversationInputs() const;

    Services m_services;
    std::unique_ptr<DiscussionListController> m_controller;
    QWidget *m_banner = nullptr;
    TWText *m_bannerName = nullptr;
    QAbstractButton *m_optionsButton = nullptr;
    QAbstractButton *m_newButton = nullptr;
    QScrollArea *m_listArea = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    DiscussionListRow *m_lobby = nullptr;
    QWidget *m_loadFailure = nullptr;
    TWText *m_loadFailureText = nullptr;
    QAbstractButton *m_reload = nullptr;
    QHash<QString, DiscussionListRow *> m_rows;
    int m_rowsShown = rowsStep;
    QVBoxLayout *m_conversationSlot = nullptr;
    QPointer<DiscussionView> m_conversation;
    QPointer<NewDiscussionSheet> m_sheet;
    TWDialogRequester *m_renameDialog;
    TWDialogRequester *m_resetConfirm;
    TWDialogRequester *m_resetResult;
    TWDialogRequester *m_dmFailed;
    TWDialogRequester *m_deleteFailed;
    bool m_showResetConfirm = false;
};
