#pragma once

#include <QMainWindow>

class QAbstractItemModel;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

// The "dashboard" window: the main window's frame. Closing it hides it; the application keeps
// running in the tray. The dashboard's own screens fill its centre as they are built.
class DashboardWindow final : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {1080, 720};
    static constexpr QSize minimumContentSize {720, 480};

    explicit DashboardWindow(QWidget *parent = nullptr);

    // One line under the title: the sign-in state.
    void setStatusText(const QString &text);
    // The signed-in user's workspaces, the selected one marked; the model stays the caller's.
    void setWorkspaceModel(QAbstractItemModel *model);
    // A line above the list (loading, empty, failed); empty hides it.
    void setWorkspaceNote(const QString &text);
    // Whether "Sign In…" is offered under the status (signed out, with hosted sign-in). The
    // main window's sign-in gate replaces this.
    void setSignInOffered(bool offered);
    // A reminder row under the shortcuts (it shows and hides itself).
    void addNotice(QWidget *row);

Q_SIGNALS:
    // Appeared on screen (first open, and again after being closed).
    void contentAppeared();
    void quitRequested();
    void openConsoleRequested();
    void openCoordinationRequested();
    void openConnectToolsRequested();
    void openHelpRequested();
    void signInRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_status = nullptr;
    QLabel *m_workspaceNote = nullptr;
    QPushButton *m_signIn = nullptr;
    QListView *m_workspaces = nullptr;
    QVBoxLayout *m_notices = nullptr;
};
