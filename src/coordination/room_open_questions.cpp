/*
 * Keeps one open question per room and a bounded set of answers per request. Ids are trimmed on
 * writing and on lookup, so " r1 " and "r1" meet the same entry. The answer hash and the order
 * list must change together.
 */
#include "room_open_questions.h"

void RoomOpenQuestions::setQuestion(const std::optional<QString> &question, const QString &room)
{
    const QString roomId = room.trimmed();
    if (roomId.isEmpty())
        return;
    const QString text = question.value_or(QString()).trimmed();
    if (text.isEmpty())
        m_questionByRoom.remove(roomId);
    else
        m_questionByRoom.insert(roomId, text);
}

std::optional<QString> RoomOpenQuestions::question(const std::optional<QString> &room) const
{
    if (!room)
        return std::nullopt;
    const auto it = m_questionByRoom.constFind(room->trimmed());
    if (it == m_questionByRoom.constEnd())
        return std::nullopt;
    return *it;
}

void RoomOpenQuestions::recordAnswer(const Answered &answer, const QString &request)
{
    const QString requestId = request.trimmed();
    if (requestId.isEmpty() || answer.taskId.trimmed().isEmpty())
        return;
    // A repeated request replaces its answer but keeps its old place in the order, so it is not
    // dropped any later.
    if (!m_answeredByRequest.contains(requestId))
        m_answeredOrder.append(requestId);
    m_answeredByRequest.insert(requestId, answer);
    while (m_answeredOrder.size() > maxAnswers)
        m_answeredByRequest.remove(m_answeredOrder.takeFirst());
}

std::optional<RoomOpenQuestions::Answered>
RoomOpenQuestions::answer(const std::optional<QString> &request) const
{
    if (!request)
        return std::nullopt;
    const auto it = m_answeredByRequest.constFind(request->trimmed());
    if (it == m_answeredByRequest.constEnd())
        return std::nullopt;
    return *it;
}

void RoomOpenQuestions::forgetAnswer(const QString &request,
                                     const std::optional<Answered> &expected)
{
    const QString requestId = request.trimmed();
    // If nothing is stored and nothing was expected the two compare equal, and the removals below
    // simply find nothing.
    if (answer(requestId) != expected)
        return;
    m_answeredByRequest.remove(requestId);
    m_answeredOrder.removeAll(requestId);
}
