/*
 * Builds a window around one launch request, with the factory's pane view as its content or a
 * centred label in its place.
 */
#include "console_window.h"

#include <QLabel>
#include <QVBoxLayout>

ConsoleWindow::ConsoleWindow(TerminalLaunchRequest request, const ViewFactory &factory,
                             QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_request(std::move(request))
{
    // Closing deletes the window, so a raw pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tallowin.terminal"));
    setWindowTitle(QStringLiteral("Console"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The parameter has been moved from by now, hence the member.
    QWidget *view = factory(m_request, this);
    if (!view) {
        auto *label
            = new QLabel(QStringLiteral("Terminal panes are not available in this build."), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        view = label;
    }
    layout->addWidget(view);
}
