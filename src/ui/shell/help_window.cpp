/*
 * Fills a top-level window with a fixed message and keeps the requested slug for initialSlug() to
 * return.
 */
#include "help_window.h"

#include <QLabel>
#include <QVBoxLayout>

HelpWindow::HelpWindow(std::optional<QString> initialSlug, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_initialSlug(std::move(initialSlug))
{
    // Closing destroys the window, so a pointer kept to it needs a QPointer or must be dropped
    // then.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tallowin.help"));
    setWindowTitle(QStringLiteral("Tallowin Help"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Help pages are not available in this build."), this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
