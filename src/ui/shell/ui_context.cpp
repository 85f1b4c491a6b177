#include "ui_context.h"

#include "app/app_context.h"
#include "ui/kit/dialog_host.h"

#include <QApplication>

UIContext::UIContext(QApplication &app, AppContext &context)
    : m_sleeper(context.sleeper())
    , m_theme(app)
    , m_cueLedger(context.defaults())
    , m_shimmer(context.clock())
{ }

void UIContext::followDesktop()
{
    m_theme.watchDesktop();
}

void UIContext::attachWindow(QWidget *window)
{
    // Ids are never reused, so a dialog addressed to a closed window shows nowhere else.
    new TWDialogHost(m_dialogs, window, m_nextWindowId++, m_help);
    new AttentionCueHost(window, m_cueLedger, m_cueState, m_dialogs, m_sleeper);
}
