/*
 * Hosts one workspace's screen and an optional side column in a top-level window; a side factory
 * has to be set before showWorkspace, which makes the column only when it builds a screen.
 */
#include "coordination_window.h"

#include <QHBoxLayout>
#include <QLabel>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

CoordinationWindow::CoordinationWindow(DestinationFactory makeDestination, const Texts &texts,
                                       QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_makeDestination(std::move(makeDestination))
    , m_texts(texts)
    , m_layout(new QHBoxLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void CoordinationWindow::showWorkspace(const std::optional<QString> &workspaceId)
{
    // m_workspaceId starts out empty, so without m_shown a first call with no workspace would look
    // like a repeat and leave the window blank.
    if (m_shown && workspaceId == m_workspaceId)
        return;
    m_shown = true;
    m_workspaceId = workspaceId;
    // Deleting a widget also takes it out of the layout. m_side is then cleared because the branch
    // without a workspace does not set it.
    delete m_destination;
    delete m_side;
    m_side = nullptr;
    if (workspaceId) {
        m_destination = m_makeDestination(*workspaceId);
        m_side = m_makeSide(*workspaceId);
    } else {
        auto *none = new QLabel(m_texts.noWorkspace);
        none->setTextFormat(Qt::PlainText);
        none->setAlignment(Qt::AlignCenter);
        m_destination = none;
    }
    m_layout->addWidget(m_destination, 1);
    if (m_side)
        m_layout->addWidget(m_side);
}
