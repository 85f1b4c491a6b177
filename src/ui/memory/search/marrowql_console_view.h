#pragma once

#include <QWidget>

#include <memory>

class APIClient;
class MarrowQLConsoleModel;
class MarrowQLHistoryStore;
class UserDefaults;

namespace TallowinKit {
class Clock;
}
class MarrowQLResultsView;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SelectableTextView;
class TWEmptyState;
class TWLoader;
class TWStatusPill;
class TWText;

// The MarrowQL console: on the left the header, the query editor (monospaced, 13 px; Ctrl+Return
// runs, also while Execute is disabled), Execute (Ctrl+Return), Cancel (Ctrl+.) with a loader
// while a run is in flight, Focus editor (Ctrl+L), the examples and the workspace's history
// (rows only load their text); on the right the error panel, the results or the empty state.
// It keeps no query state and binds the model to its workspace when shown. Main thread.
class MarrowQLConsoleView final : public QWidget
{
    Q_OBJECT
public:
    MarrowQLConsoleView(MarrowQLConsoleModel &model, QString workspaceId,
                        QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *executeButton() const { return m_execute; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *focusButton() const { return m_focus; }
    TWLoader *loader() const { return m_loader; }
    const QList<QPushButton *> &exampleRows() const { return m_exampleRows; }
    const QList<QPushButton *> &historyRows() const { return m_historyRows; }
    QPushButton *clearHistoryButton() const { return m_clearHistory; }
    TWText *emptyHistoryLine() const { return m_emptyHistory; }
    // The right pane's view: the error panel, the results view or the empty state.
    QWidget *currentResultView() const;
    QWidget *errorPanel() const { return m_errorPanel; }
    TWEmptyState *emptyState() const { return m_empty; }
    MarrowQLResultsView *resultsView() const { return m_results; }
    TWText *errorTitle() const { return m_errorTitle; }
    TWText *errorMessage() const { return m_errorMessage; }
    TWStatusPill *errorPill() const { return m_errorPill; }
    QToolButton *rawErrorToggle() const { return m_rawErrorToggle; }
    SelectableTextView *rawError() const { return m_rawError; }
    QPushButton *refreshButton() const { return m_refresh; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildLeft();
    QWidget *buildErrorPanel();
    void renderState();
    void renderHistory();
    QPushButton *loadRow(const QString &first, const QString &second, bool monospaced,
                         const QString &text, QWidget *parent);

    MarrowQLConsoleModel &m_model;
    const QString m_workspaceId;
    QSplitter *m_splitter;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_execute = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_focus = nullptr;
    TWLoader *m_loader = nullptr;
    QList<QPushButton *> m_exampleRows;
    QWidget *m_history = nullptr;
    QVBoxLayout *m_historyLayout = nullptr;
    QList<QPushButton *> m_historyRows;
    QPushButton *m_clearHistory = nullptr;
    TWText *m_emptyHistory = nullptr;
    QStackedWidget *m_right = nullptr;
    QWidget *m_errorPanel = nullptr;
    TWStatusPill *m_errorPill = nullptr;
    TWText *m_errorTitle = nullptr;
    TWText *m_errorMessage = nullptr;
    TWText *m_errorHint = nullptr;
    QToolButton *m_rawErrorToggle = nullptr;
    SelectableTextView *m_rawError = nullptr;
    QPushButton *m_refresh = nullptr;
    TWEmptyState *m_empty = nullptr;
    MarrowQLResultsView *m_results = nullptr;
    int m_shownRevision = 0;
};

// The MarrowQL destination for one workspace: its own history store over the user defaults, a
// model starting from the first example, and the console over them. The chrome builds it anew
// for another workspace.
class MarrowQLDestination final : public QWidget
{
    Q_OBJECT
public:
    MarrowQLDestination(APIClient &api, UserDefaults &defaults, TallowinKit::Clock &clock,
                        QString workspaceId, QWidget *parent = nullptr);
    ~MarrowQLDestination() override;

    MarrowQLConsoleModel &model() const { return *m_model; }
    MarrowQLConsoleView *console() const { return m_console; }

private:
    std::unique_ptr<MarrowQLHistoryStore> m_history;
    std::unique_ptr<MarrowQLConsoleModel> m_model;
    MarrowQLConsoleView *m_console;
};
