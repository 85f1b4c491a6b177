#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What the person is being asked in each room, and the answers they gave to questions about
// cards, so the coordinator can be told what was chosen. In memory only; empty at launch. The
// composition root owns the one instance; every caller is on the main thread.
class RoomOpenQuestions
{
public:
    struct Answered
    {
        QString question;
        QString label;
        QString taskId;
        bool delegated = false; // the person left the choice to the coordinator
        bool operator==(const Answered &) const = default;
    };

    static constexpr int maxAnswers = 50;

    // A blank question clears the room's entry; a blank room id changes nothing.
    void setQuestion(const std::optional<QString> &question, const QString &room);
    std::optional<QString> question(const std::optional<QString> &room) const;

    // Only answers about a card are kept; the oldest beyond 50 are dropped.
    void recordAnswer(const Answered &answer, const QString &request);
    std::optional<Answered> answer(const std::optional<QString> &request) const;
    // Takes an answer back, but only if it is still the one stored (a newer one stays).
    void forgetAnswer(const QString &request, const std::optional<Answered> &expected);

    // Request ids oldest first.
    const QStringList &answeredOrder() const { return m_answeredOrder; }

    // Forgets every question and answer (the signed-in account changed).
    void clear()
    {
        m_questionByRoom.clear();
        m_answeredByRequest.clear();
        m_answeredOrder.clear();
    }

private:
    QHash<QString, QString> m_questionByRoom;
    QHash<QString, Answered> m_answeredByRequest;
    QStringList m_answeredOrder;
};
