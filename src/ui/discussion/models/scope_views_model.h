#pragma once

#include "discussion/conversation_message.h"
#include "discussion/discussion_agent.h"

#include <QList>
#include <QString>

#include <optional>

// What the scope banner says for assistive technology: where a message goes, who coordinates
// there, and the caution.
QString scopeLensAccessibleLabel(const QString &scopeName,
                                 const std::optional<DiscussionAgent> &coordinator,
                                 const std::optional<QString> &warning);

// The facts the scope inspector shows for one message, and whether its reply landed beside its
// root's scope.
class ThreadScopeFacts
{
public:
    struct Row
    {
        QString label;
        QString value;
        // Shown only when given and different from the value.
        std::optional<QString> detail;

        bool operator==(const Row &) const = default;
    };

    ThreadScopeFacts(DiscussionMessage message, std::optional<QString> parentScopeId,
                     bool parentFound, std::optional<QString> currentScopeId,
                     QString currentScopeName);

    // "Lobby" without an id, the current scope's name for its id, "another thread" for another
    // "disc_" id, else "a memory object".
    QString scopeName(const std::optional<QString> &id) const;
    // A reply whose root was found under another subject id (two absent ids are equal).
    bool isMismatch() const;
    QString mismatchText() const;
    QList<Row> rows() const;

private:
    DiscussionMessage m_message;
    std::optional<QString> m_parentScopeId;
    bool m_parentFound;
    std::optional<QString> m_currentScopeId;
    QString m_currentScopeName;
};
