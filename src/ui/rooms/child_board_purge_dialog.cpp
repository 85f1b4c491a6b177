/*
 * Asks through the dialog center whether child boards may be deleted and turns the dialog's
 * callbacks into one awaited bool. confirmPurge posts the dialog and waits on a PurgeAnswer: the
 * primary action gives true, while the center moving on from this dialog's serial gives false one
 * event-loop turn later. It deletes no board itself.
 */
#include "ui/rooms/child_board_purge_dialog.h"

#include "ui/kit/dialog_center.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

// The one answer a posted dialog gives: true from its primary action, false once it ends
// without one.
class PurgeAnswer final : public QObject
{
    Q_OBJECT
public:
    void give(bool deleting)
    {
        // The first answer wins. After "Delete" the delayed false can still arrive, and it is
        // dropped here.
        if (m_given)
            return;
        m_given = true;
        Q_EMIT given(deleting);
    }

Q_SIGNALS:
    void given(bool deleting);

private:
    bool m_given = false;
};

QString cardCount(qint64 cards)
{
    // Zero and one have their own wording: 0 gives "no cards", 1 gives "1 card" and 5 gives "5
    // cards".
    if (cards == 0)
        return QStringLiteral("no cards");
    return cards == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(cards);
}

} // namespace

ChildBoardPurgeDialog::ChildBoardPurgeDialog(TWDialogCenter &dialogs,
                                             std::function<QWidget *()> window)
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
    // With the dialog center gone or no boards to name, the result is a refusal and no dialog is
    // posted.
    if (!m_dialogs || boards.isEmpty())
        co_return false;
    // Shared by this coroutine and the primary action's closure, so the object lives as long as
    // either holds it.
    auto answer = std::make_shared<PurgeAnswer>();
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::destructive;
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
    // The answer is also the context of the connection and of the timer, so both end with it. The
    // lambdas take a raw pointer because a shared one, stored in the answer's own connection,
    // would keep it alive.
    QObject::connect(dialogs, &TWDialogCenter::requestChanged, waiting, [dialogs, serial, waiting] {
        if (dialogs->request() && dialogs->request()->serial == serial)
            return;
        QTimer::singleShot(0, waiting, [waiting] { waiting->give(false); });
    });
    const bool deleting = co_await qCoro(answer.get(), &PurgeAnswer::given);
    co_return deleting;
}

#include "child_board_purge_dialog.moc"
