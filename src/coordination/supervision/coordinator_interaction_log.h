#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The last model turns of the agents that answer in-process (no terminal scrollback to read):
// what went to the model, what came back and what was published. In memory only, for
// diagnosis; the composition root owns the one log. Main thread; reads return at once.
class CoordinatorInteractionLog
{
public:
    struct Message
    {
        QString role; // "system", "user" or "assistant"
        QString content;
    };

    struct Entry
    {
        QUuid id;
        QDateTime at;
        QString agentId;
        QString agentName;
        std::optional<QString> scope;
        QString transport;
        QList<Message> input;
        QString rawOutput;
        QString finalText;
    };

    static constexpr int maxEntries = 200;

    // Appends a turn (a fresh id), dropping the oldest past the bound.
    void append(Entry entry);

    // Oldest first: the last `limit` entries, of the agent (canonical ids compared) or of all.
    QList<Entry> entries(const std::optional<QString> &agentId, int limit) const;
    // Those entries as the text a person copies.
    QString transcript(const std::optional<QString> &agentId, int limit) const;

private:
    QList<Entry> m_ring;
};
