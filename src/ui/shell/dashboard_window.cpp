#include "dashboard_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

DashboardWindow::DashboardWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(QStringLiteral("Tallowin"));
    resize(defaultSize);

    auto *content = new QWidget(this);
    content->setMinimumSize(minimumContentSize);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(48, 40, 48, 40);
    auto *title = new QLabel(QStringLiteral("Dizuri"), content);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_status = new QLabel(content);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("dashboardStatus"));
    layout->addWidget(title);
    layout->addWidget(m_status);
    m_signIn = new QPushButton(QStringLiteral("Sign In…"), content);
    m_signIn->setObjectName(QStringLiteral("dashboardSignIn"));
    m_signIn->hide();
    connect(m_signIn, &QPushButton::clicked, this, &DashboardWindow::signInRequested);
    layout->addWidget(m_signIn, 0, Qt::AlignLeft);
    // Until the main window routes to the console, it opens in a window of its own.
    auto *coordination = new QPushButton(QStringLiteral("Coordination"), content);
    coordination->setObjectName(QStringLiteral("dashboardCoordination"));
    connect(coordination, &QPushButton::clicked, this, &DashboardWindow::openCoordinationRequested);
    auto *tools = new QPushButton(QStringLiteral("Agent Tools"), content);
    tools->setObjectName(QStringLiteral("dashboardConnectTools"));
    connect(tools, &QPushButton::clicked, this, &DashboardWindow::openConnectToolsRequested);
    auto *shortcuts = new QHBoxLayout;
    shortcuts->addWidget(coordination);
    shortcuts->addWidget(tools);
    shortcuts->addStretch(1);
    layout->addLayout(shortcuts);
    m_notices = new QVBoxLayout;
    m_notices->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_notices);
    layout->addSpacing(24);

    auto *heading = new QLabel(QStringLiteral("Workspaces"), content);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    m_workspaceNote = new QLabel(content);
    m_workspaceNote->setTextFormat(Qt::PlainText);
    m_workspaceNote->setObjectName(QStringLiteral("workspaceNote"));
    m_workspaceNote->setWordWrap(true);
    m_workspaceNote->hide();
    m_workspaces = new QListView(content);
    m_workspaces->setObjectName(QStringLiteral("workspaceList"));
    // The list shows which workspace is selected; switching is not offered here.
    m_workspaces->setSelectionMode(QAbstractItemView::NoSelection);
    m_workspaces->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_workspaces->setUniformItemSizes(true);
    m_workspaces->setSpacing(3);
    m_workspaces->setIconSize(QSize(16, 16));
    m_workspaces->setMaximumWidth(480);
    layout->addWidget(heading);
    layout->addWidget(m_workspaceNote);
    layout->addWidget(m_workspaces, 1);
    setCentralWidget(content);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("New Console"), QKeySequence(QStringLiteral("Ctrl+Shift+T")),
                    this, &DashboardWindow::openConsoleRequested);
    file->addAction(QStringLiteral("Coordination"), QKeySequence(QStringLiteral("Ctrl+Shift+K")),
                    this, &DashboardWindow::openCoordinationRequested);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("Quit Tallowin"), QKeySequence::Quit, this,
                                    &DashboardWindow::quitRequested);
    quit->setMenuRole(QAction::QuitRole);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Tallowin Help"), QKeySequence::HelpContents, this,
                    &DashboardWindow::openHelpRequested);
}

void DashboardWindow::setStatusText(const QString &text)
{
    m_status->setText(text);
}

void DashboardWindow::setWorkspaceModel(QAbstractItemModel *model)
{
    m_workspaces->setModel(model);
}

void DashboardWindow::setWorkspaceNote(const QString &text)
{
    m_workspaceNote->setText(text);
    m_workspaceNote->setVisible(!text.isEmpty());
}

void DashboardWindow::setSignInOffered(bool offered)
{
    m_signIn->setVisible(offered);
}

void DashboardWindow::addNotice(QWidget *row)
{
    m_notices->addWidget(row);
}

void DashboardWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Q_EMIT contentAppeared();
}
