#pragma once

#include "foundation/hook.h"
#include "rooms/journal/journal_needs_you.h"

#include <QWidget>

#include <functional>
#include <optional>

class JournalPlainButton;
class TWText;

// The one-line banner of what waits on the person: the waiting questions and blocked cards,
// with "Answer" (the newest question's room, else the rooms) and "Open board" (the rooms).
// The age of the oldest blocked card is read at each update.
class JournalNeedsYouBar final : public QWidget
{
    Q_OBJECT
public:
    JournalNeedsYouBar(Required<void(const QString &roomId)> onOpenRoom,
                       Required<void()> onOpenRooms, QWidget *parent = nullptr);

    void setNeedsYou(const JournalNeedsYou &needsYou, const std::optional<QString> &questionRoom,
                     const QDateTime &now);
    QString line() const;
    JournalPlainButton *answerButton() const { return m_answer; }
    JournalPlainButton *openBoardButton() const { return m_openBoard; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Required<void(const QString &)> m_onOpenRoom;
    const Required<void()> m_onOpenRooms;
    TWText *m_line;
    JournalPlainButton *m_answer;
    JournalPlainButton *m_openBoard;
    std::optional<QString> m_questionRoom;
};
