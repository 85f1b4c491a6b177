/*
 * Builds the main window's frame and leaves its content to callers: strips on top, a sidebar
 * column beside a stack of detail pages, and a click-through overlay above them. The constructor
 * wires the whole tree, and the setters then swap widgets or text inside it. User actions and
 * window events leave as signals, so no navigation is decided here. The overlay belongs to no
 * layout, so an event filter on the central widget keeps its size in step.
 */
#include "dashboard_window.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

DashboardWindow::DashboardWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(QStringLiteral("Tallowin"));
    resize(defaultSize);

    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("dashboardRoot"));
    root->setMinimumSize(minimumContentSize);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Added without stretch, so the strips take only their own height and the row below, with
    // stretch 1, gets the rest.
    m_insets = new QVBoxLayout;
    m_insets->setContentsMargins(0, 0, 0, 0);
    m_insets->setSpacing(0);
    column->addLayout(m_insets);
    auto *row = new QHBoxLayout;
    column->addLayout(row, 1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebarColumn = new QWidget(root);
    m_sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    m_sidebarColumn->setFixedWidth(0);
    auto *sidebarLayout = new QVBoxLayout(m_sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    m_hairline = new QFrame(root);
    m_hairline->setObjectName(QStringLiteral("sidebarHairline"));
    m_hairline->setFixedWidth(1);
    m_hairline->setAutoFillBackground(true);
    m_hairline->hide();
    m_detail = new QStackedWidget(root);
    m_detail->setObjectName(QStringLiteral("detail"));
    row->addWidget(m_sidebarColumn);
    row->addWidget(m_hairline);
    row->addWidget(m_detail, 1);
    // Must come before the overlay is placed, since placeOverlay() measures centralWidget().
    setCentralWidget(root);

    // The title bar: the sidebar toggle, then the workspace title at the trailing end.
    m_titleBar = new QToolBar(QStringLiteral("Title"), this);
    m_titleBar->setObjectName(QStringLiteral("dashboardTitleBar"));
    m_titleBar->setMovable(false);
    m_titleBar->setFloatable(false);
    // Keeps the bar out of the main window's context menu, where it could otherwise be switched
    // off.
    m_titleBar->toggleViewAction()->setVisible(false);
    m_titleBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction *toggle = m_titleBar->addAction(QStringLiteral("Toggle Sidebar"));
    toggle->setIcon(kitIcon(QStringLiteral("sidebar.left"), 16, Tokens::inkSecondary));
    toggle->setToolTip(QStringLiteral("Toggle Sidebar"));
    connect(toggle, &QAction::triggered, this, &DashboardWindow::toggleSidebarRequested);
    if (auto *button = qobject_cast<QToolButton *>(m_titleBar->widgetForAction(toggle))) {
        button->setObjectName(QStringLiteral("nav.toggle"));
        button->setAccessibleName(QStringLiteral("Toggle sidebar"));
    }
    auto *spacer = new QWidget(m_titleBar);
    // Takes up the free width, which pushes the title to the trailing end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_titleBar->addWidget(spacer);
    // The name is the server's: plain text, the suffix in the lighter wordmark type.
    auto *title = new QWidget(m_titleBar);
    title->setObjectName(QStringLiteral("workspaceTitle"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 24, 0);
    titleRow->setSpacing(0);
    m_title = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, title);
    m_titleSuffix = new TWText(QString(), Tokens::typeWordmark, Tokens::ink, title);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_titleSuffix);
    m_titleBar->addWidget(title);
    addToolBar(Qt::TopToolBarArea, m_titleBar);
    // Needs both title labels to exist already, as it writes to each of them.
    setWorkspaceTitle(QStringLiteral("Tallowin"), std::nullopt);

    m_overlay = new QWidget(root);
    m_overlay->setObjectName(QStringLiteral("transientOverlays"));
    // Clicks pass through the overlay and its children to the widgets underneath; without this it
    // would block the whole content area.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setAttribute(Qt::WA_NoSystemBackground);
    root->installEventFilter(this);
    placeOverlay();

    auto *back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(back, &QShortcut::activated, this, &DashboardWindow::backRequested);
}

void DashboardWindow::addTopInset(QWidget *inset)
{
    m_insets->addWidget(inset);
}

void DashboardWindow::setSidebar(QWidget *sidebar)
{
    // Setting the same widget again must stop here, or the delete below would destroy the widget
    // about to be inserted. Null removes the current sidebar.
    if (m_sidebar == sidebar)
        return;
    delete m_sidebar;
    m_sidebar = sidebar;
    // Index 0 with stretch keeps the sidebar above the foot, whichever of the two is set first.
    if (m_sidebar)
        static_cast<QVBoxLayout *>(m_sidebarColumn->layout())->insertWidget(0, m_sidebar, 1);
}

// A width of 0 hides both the column and its hairline. The hairline's colour is resolved again on
// each call.
void DashboardWindow::setSidebarWidth(int width)
{
    m_sidebarWidth = width;
    m_sidebarColumn->setFixedWidth(width);
    m_sidebarColumn->setVisible(width > 0);
    QPalette palette = m_hairline->palette();
    palette.setColor(QPalette::Window, Tokens::hairline.resolve(this));
    m_hairline->setPalette(palette);
    m_hairline->setVisible(width > 0);
}

void DashboardWindow::showDetail(QWidget *page)
{
    // A page joins the stack, which becomes its parent, the first time it is shown; later calls
    // only switch to it.
    if (m_detail->indexOf(page) < 0)
        m_detail->addWidget(page);
    m_detail->setCurrentWidget(page);
    m_overlay->raise();
}

QWidget *DashboardWindow::currentDetail() const
{
    return m_detail->currentWidget();
}

// With "Acme" and "Labs" the labels hold "Acme" and " Labs", and the stored text and tooltip read
// "Acme Labs". Without a suffix the second label is hidden and the text is just "Acme".
void DashboardWindow::setWorkspaceTitle(const QString &primary,
                                        const std::optional<QString> &suffix)
{
    m_title->setText(primary);
    m_titleSuffix->setText(suffix ? QLatin1Char(' ') + *suffix : QString());
    m_titleSuffix->setVisible(suffix.has_value());
    m_titleText = suffix ? primary + QLatin1Char(' ') + *suffix : primary;
    m_title->parentWidget()->setToolTip(plainToolTip(m_titleText));
}

QString DashboardWindow::workspaceTitleText() const
{
    return m_titleText;
}

bool DashboardWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeOverlay();
    // The resize is only observed, not consumed, so the central widget still handles it.
    return QMainWindow::eventFilter(watched, event);
}

void DashboardWindow::placeOverlay()
{
    m_overlay->setGeometry(centralWidget()->rect());
    // Stretches the direct children present at the time of the call over the whole overlay; deeper
    // descendants keep their own geometry.
    for (QWidget *child : m_overlay->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(m_overlay->rect());
    m_overlay->raise();
}

// Owns the foot as setSidebar() owns the sidebar: the previous one is deleted, the same one is
// ignored, and null leaves none.
void DashboardWindow::setSidebarFoot(QWidget *foot)
{
    if (foot == m_sidebarFoot)
        return;
    delete m_sidebarFoot;
    m_sidebarFoot = foot;
    if (m_sidebarFoot)
        m_sidebarColumn->layout()->addWidget(m_sidebarFoot);
}

void DashboardWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised. Only shows
    // made by the program emit the signal, and it can fire again after a hide.
    if (!event->spontaneous())
        Q_EMIT contentAppeared();
}

void DashboardWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The exchange sets the flag as it reads it, so the signal goes out once per window, after the
    // first paint, even if a slot causes another paint.
    if (!std::exchange(m_drawn, true))
        Q_EMIT firstFrameDrawn();
}
