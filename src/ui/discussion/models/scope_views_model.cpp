/*
 * Builds the wording for the scope banner and the scope inspector from values handed in.
 * ThreadScopeFacts compares a reply's own subject id with its root's; the mismatch sentence and
 * the rows both name scopes through scopeName, so one id reads the same in both. mismatchText does
 * not check isMismatch itself, so its sentence holds only when that is true.
 */
#include "ui/discussion/models/scope_views_model.h"

QString scopeLensAccessibleLabel(const QString &scopeName,
                                 const std::optional<DiscussionAgent> &coordinator,
                                 const std::optional<QString> &warning)
{
    QString label = QStringLiteral("Posting to ") + scopeName;
    if (coordinator)
        label += QStringLiteral(", coordinator ") + coordinator->displayName;
    if (warning)
        label += QStringLiteral(". Caution: ") + *warning;
    return label;
}

ThreadScopeFacts::ThreadScopeFacts(DiscussionMessage message, std::optional<QString> parentScopeId,
                                   bool parentFound, std::optional<QString> currentScopeId,
                                   QString currentScopeName)
    : m_message(std::move(message))
    , m_parentScopeId(std::move(parentScopeId))
    , m_parentFound(parentFound)
    , m_currentScopeId(std::move(currentScopeId))
    , m_currentScopeName(std::move(currentScopeName))
{ }

QString ThreadScopeFacts::scopeName(const std::optional<QString> &id) const
{
    if (!id)
        return QStringLiteral("Lobby");
    // Tested before the prefix, so the thread on show gets its own name, not "another thread",
    // even when its id starts with "disc_".
    if (m_currentScopeId && *m_currentScopeId == *id)
        return m_currentScopeName;
    if (id->startsWith(QLatin1String("disc_")))
        return QStringLiteral("another thread");
    return QStringLiteral("a memory object");
}

bool ThreadScopeFacts::isMismatch() const
{
    // An unfound root gives no verdict, as its absent scope id would otherwise read as the Lobby.
    // Example: a reply under "disc_a" whose root has no subject id is a mismatch; with both absent
    // it is none.
    return m_message.parentEventId && m_parentFound && m_parentScopeId != m_message.subjectObjectId;
}

QString ThreadScopeFacts::mismatchText() const
{
    return QStringLiteral("Scope mismatch — this reply is scoped to ")
        + scopeName(m_message.subjectObjectId) + QStringLiteral(" but its root is in ")
        + scopeName(m_parentScopeId) + QStringLiteral(". It may have landed in the wrong thread.");
}

QList<ThreadScopeFacts::Row> ThreadScopeFacts::rows() const
{
    QList<Row> rows;
    rows.append({QStringLiteral("This message's scope"), scopeName(m_message.subjectObjectId),
                 m_message.subjectObjectId});
    if (m_message.parentEventId) {
        rows.append({QStringLiteral("Thread role"), QStringLiteral("Reply"),
                     QStringLiteral("parent ") + *m_message.parentEventId});
        if (m_parentFound)
            rows.append(
                {QStringLiteral("Root's scope"), scopeName(m_parentScopeId), m_parentScopeId});
        else
            rows.append({QStringLiteral("Root's scope"),
                         QStringLiteral("Unknown — root not loaded"), std::nullopt});
    } else {
        rows.append({QStringLiteral("Thread role"), QStringLiteral("Root message"), std::nullopt});
    }
    rows.append({QStringLiteral("Attributed to"), m_message.displayName, m_message.agentID});
    rows.append({QStringLiteral("Event"), QStringLiteral("seq-") + QString::number(m_message.seq),
                 m_message.id});
    // Drops a detail that would repeat the value, such as an agent id equal to the display name.
    // Done at the end so that it covers each row above.
    for (Row &row : rows)
        if (row.detail && *row.detail == row.value)
            row.detail.reset();
    return rows;
}
