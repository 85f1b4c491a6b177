#include "shell_toast_center.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ShellToastCenter::ShellToastCenter(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

ShellToastCenter::~ShellToastCenter()
{
    if (m_timer)
        m_timer->cancel();
}

void ShellToastCenter::show(const QString &text)
{
    const ShellToast toast {QUuid::createUuid(), text};
    if (m_current)
        m_queue.append(toast);
    else
        present(toast);
}

void ShellToastCenter::present(const ShellToast &toast)
{
    m_current = toast;
    // An older timer never ends this toast early.
    if (m_timer)
        m_timer->cancel();
    m_timer = TallowinKit::Cancellation::create();
    Q_EMIT currentChanged();
    dismissAfterDisplayTime(m_timer);
}

void ShellToastCenter::advance()
{
    m_timer.reset();
    if (!m_queue.isEmpty()) {
        present(m_queue.takeFirst());
        return;
    }
    m_current.reset();
    Q_EMIT currentChanged();
}

QCoro::Task<> ShellToastCenter::dismissAfterDisplayTime(TallowinKit::CancellationToken token)
{
    QPointer<ShellToastCenter> self = this;
    co_await m_sleeper.sleep(displayTime, token);
    if (!self || token->isCancelled())
        co_return;
    self->advance();
}
