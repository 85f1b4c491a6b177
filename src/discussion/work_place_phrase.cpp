/*
 * Turns an agent's scope and the open feed's scopes into the phrase for where it works.
 * feedScopeSet() builds the set, Placement::of() compares the agent's scope with it, and
 * workPlacePhrase() picks the words from the result.
 */
#include "work_place_phrase.h"

#include "object_naming_store.h"

namespace WorkPlace {

QSet<QString> feedScopeSet(const std::optional<QString> &conversationId,
                           const std::optional<QString> &roomId,
                           const std::optional<QString> &boardId,
                           const std::optional<QString> &taskId)
{
    QSet<QString> ids;
    for (const std::optional<QString> &id : {conversationId, roomId, boardId, taskId}) {
        if (id && !id->isEmpty())
            ids.insert(*id);
    }
    return ids;
}

Placement Placement::of(const std::optional<QString> &agentScope, const QSet<QString> &feedScopeIds)
{
    // An empty scope is treated like an absent one.
    if (!agentScope || agentScope->isEmpty())
        return {Kind::NoScope, {}, !feedScopeIds.isEmpty()};
    if (feedScopeIds.contains(*agentScope))
        return {Kind::Here, {}, true};
    return {Kind::Elsewhere, *agentScope, !feedScopeIds.isEmpty()};
}

std::optional<Phrase> workPlacePhrase(const Placement &placement,
                                      const std::optional<QString> &taskText,
                                      const ObjectNamingStore &namings)
{
    switch (placement.kind) {
    case Placement::Kind::Elsewhere: {
        // The task text is not used for work elsewhere. A scope that is unnamed, untitled or not a
        // room still gives the plain Elsewhere phrase.
        const auto naming = namings.naming(placement.scope);
        if (naming && naming->kind == QStringLiteral("Room") && naming->title
            && !naming->title->isEmpty())
            return Phrase {Phrase::Kind::InRoom, *naming->title};
        return Phrase {Phrase::Kind::Elsewhere, {}};
    }
    case Placement::Kind::NoScope:
        // With no agent scope, the task is named only if the feed has no scopes either; otherwise
        // nothing ties the agent to this feed.
        if (placement.feedHasScopes || !taskText || taskText->isEmpty())
            return std::nullopt;
        return Phrase {Phrase::Kind::OnTask, *taskText};
    case Placement::Kind::Here:
        break;
    }
    if (taskText && !taskText->isEmpty())
        return Phrase {Phrase::Kind::OnTask, *taskText};
    return std::nullopt;
}

} // namespace WorkPlace
