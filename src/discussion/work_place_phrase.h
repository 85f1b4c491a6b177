#pragma once

#include <QSet>
#include <QString>

#include <optional>

class ObjectNamingStore;

// Where the typing row says an agent works: on a named task, in another room, elsewhere, or
// nothing to say. Pure.
namespace WorkPlace {

// The scope ids an open conversation feed covers: the present, non-empty ones of the four.
QSet<QString> feedScopeSet(const std::optional<QString> &conversationId,
                           const std::optional<QString> &roomId,
                           const std::optional<QString> &boardId,
                           const std::optional<QString> &taskId);

// The agent's working scope against the feed's scope ids.
struct Placement
{
    enum class Kind { Elsewhere, NoScope, Here };
    Kind kind = Kind::NoScope;
    QString scope; // elsewhere: the agent's scope
    bool feedHasScopes = false; // no scope: whether the feed covers any scope id

    static Placement of(const std::optional<QString> &agentScope,
                        const QSet<QString> &feedScopeIds);
};

struct Phrase
{
    enum class Kind { OnTask, InRoom, Elsewhere };
    Kind kind = Kind::Elsewhere;
    QString text; // the task text, or the room's title

    bool operator==(const Phrase &) const = default;
};

// A scope elsewhere names its room when the store knows it as a "Room" with a title.
std::optional<Phrase> workPlacePhrase(const Placement &placement,
                                      const std::optional<QString> &taskText,
                                      const ObjectNamingStore &namings);

} // namespace WorkPlace
