#include "ui/rooms/lobby/child_board_purge_dialog.h"

#include "ui/kit/dialog_center.h"

#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// The one answer a posted dialog gives: true from its primary action, false once it ends
// without one. Its asker resumes from the event loop, or at once when the dialogs go, since no
// event loop may turn again then.
class PurgeAnswer final
    : public QObject
    , public std::enable_shared_from_this<PurgeAnswer>
{
public:
    void give(bool deleting)
    {
        if (m_given)
            return;
        m_given = true;
        m_deleting = deleting;
        const std::weak_ptr<PurgeAnswer> weak = weak_from_this();
        QTimer::singleShot(0, this, [weak] {
            if (const auto answer = weak.lock())
                answer->resume();
        });
    }
    // The dialogs went unanswered: a refusal, there and then.
    void end()
    {
        give(false);
        resume();
    }

    void wait(std::coroutine_handle<> handle) { m_waiting = handle; }
    bool deleting() const { return m_deleting; }

private:
    void resume()
    {
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    bool m_given = false;
    bool m_deleting = false;
    std::coroutine_handle<> m_waiting;
};

// `co_await AnswerWait {answer}`, from a local: GCC 12 may copy an awaiter.
struct AnswerWait
{
    std::shared_ptr<PurgeAnswer> answer;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { answer->wait(handle); }
    bool await_resume() const { return answer->deleting(); }
};

QString cardCount(qint64 cards)
{
    if (cards == 0)
        return QStringLiteral("no cards");
    return cards == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(cards);
}

} // namespace

ChildBoardPurgeDialog::ChildBoardPurgeDialog(TWDialogCenter &dialogs, Required<QWidget *()> window)
    : m_dialogs(&dialogs)
    , m_window(std::move(window))
{ }

QString ChildBoardPurgeDialog::title(const QString &roomTitle)
{
    return QStringLiteral("Delete the boards of \u201C") + roomTitle + QStringLiteral("\u201D?");
}

QString ChildBoardPurgeDialog::body(const QList<Board> &boards)
{
    QStringList lines;
    for (const Board &board : boards)
        lines << QStringLiteral("\u2022 ") + board.title + QStringLiteral(" (")
                + cardCount(board.cards) + u')';
    return lines.join(u'\n')
        + QStringLiteral("\n\nTheir cards and conversations are deleted with them. This can only "
                         "be undone host-side.");
}

QCoro::Task<bool> ChildBoardPurgeDialog::confirmPurge(QString roomTitle, QList<Board> boards)
{
    if (!m_dialogs || boards.isEmpty())
        co_return false;
    auto answer = std::make_shared<PurgeAnswer>();
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("purgeChildBoards");
    spec.symbol = QStringLiteral("trash");
    spec.scope = QStringLiteral("Room");
    spec.title = title(roomTitle);
    spec.body = body(boards);
    spec.primary = {QStringLiteral("Delete"), [answer](const QString &) { answer->give(true); }};
    spec.cancelTitle = QStringLiteral("Keep them");
    QWidget *window = m_window();
    TWDialogCenter *dialogs = m_dialogs.data();
    const quint64 serial
        = dialogs->post(spec, window ? dialogWindowIdOf(window) : std::nullopt, [] {});
    // The dialog ends, or another takes its place, before a primary action runs: a refusal is
    // known only after that turn.
    PurgeAnswer *waiting = answer.get();
    QObject::connect(dialogs, &TWDialogCenter::requestChanged, waiting, [dialogs, serial, waiting] {
        if (dialogs->request() && dialogs->request()->serial == serial)
            return;
        QTimer::singleShot(0, waiting, [waiting] { waiting->give(false); });
    });
    const std::weak_ptr<PurgeAnswer> weak = answer;
    QObject::connect(dialogs, &QObject::destroyed, waiting, [weak] {
        if (const auto ending = weak.lock())
            ending->end();
    });
    const AnswerWait answered {answer};
    const bool deleting = co_await answered;
    co_return deleting;
}
