#pragma once

#include <QMainWindow>

#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;

// The "dashboard" window: the main window. A sidebar column (260 px, or none: the sidebar with
// its foot below it) and a hairline on the left, the detail area on the right (one root page chosen
// by the session and first-run state, pages pushed above it), a title bar, and a click-through
// layer for transient overlays. Closing it hides it; the application keeps running in the tray.
class DashboardWindow final : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {1080, 720};
    static constexpr QSize minimumContentSize {720, 480};

    explicit DashboardWindow(QWidget *parent = nullptr);

    // The sidebar (owned by the window from then on); its column is `width` wide, 0 hides it.
    void setSidebar(QWidget *sidebar);
    void setSidebarWidth(int width);
    int sidebarWidth() const { return m_sidebarWidth; }
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    // Shows `page` in the detail area (adding it the first time); the others stay for later.
    void showDetail(QWidget *page);
    QWidget *currentDetail() const;
    QStackedWidget *detailStack() const { return m_detail; }
    // A strip above the sidebar and the detail area (a banner); it takes no room while hidden.
    void addTopInset(QWidget *inset);
    // Child widgets of this layer cover the content and let clicks through.
    QWidget *overlayLayer() const { return m_overlay; }
    // The foot of the sidebar column, under the sidebar (the presence dock), owned by the
    // window: it takes the height it asks for there, so nothing in the detail area lies under
    // it, and it is shown and hidden with the column.
    void setSidebarFoot(QWidget *foot);
    QWidget *sidebarFoot() const { return m_sidebarFoot; }
    QToolBar *titleBar() const { return m_titleBar; }
    // The title bar's workspace title and its tooltip.
    void setWorkspaceTitle(const QString &primary, const std::optional<QString> &suffix);
    // The title with its suffix, as its tooltip says it.
    QString workspaceTitleText() const;

Q_SIGNALS:
    void toggleSidebarRequested();
    // Alt+Left: the top pushed page goes.
    void backRequested();
    // Appeared on screen (first open, and again after being closed).
    void contentAppeared();
    // Its first frame is drawn (once per window).
    void firstFrameDrawn();
    void quitRequested();
    void openConsoleRequested();
    void openHelpRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOverlay();

    QVBoxLayout *m_insets = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QWidget *m_sidebar = nullptr;
    QFrame *m_hairline = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_overlay = nullptr;
    QWidget *m_sidebarFoot = nullptr;
    QToolBar *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_titleSuffix = nullptr;
    QString m_titleText;
    int m_sidebarWidth = 0;
    bool m_drawn = false;
};
