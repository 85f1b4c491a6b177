#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// One short message at the bottom of the main window.
struct ShellToast
{
    QUuid id;
    QString text;
    bool operator==(const ShellToast &) const = default;
};

// Shows toasts one at a time, each for 5 s from when it comes up, in order of arrival; the
// rest wait. Keeps draining while no window shows them. Main thread; one for the whole run.
class ShellToastCenter final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds displayTime {5000};

    explicit ShellToastCenter(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~ShellToastCenter() override;

    const std::optional<ShellToast> &current() const { return m_current; }
    const QList<ShellToast> &queue() const { return m_queue; }

    void show(const QString &text);

Q_SIGNALS:
    void currentChanged();

private:
    void present(const ShellToast &toast);
    void advance();
    QCoro::Task<> dismissAfterDisplayTime(TallowinKit::CancellationToken token);

    TallowinKit::Sleeper &m_sleeper;
    std::optional<ShellToast> m_current;
    QList<ShellToast> m_queue;
    TallowinKit::CancellationToken m_timer;
};
