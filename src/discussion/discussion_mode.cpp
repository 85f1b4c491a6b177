/*
 * Turns a conversation's scope into text: the key its transcript is cached under and the query
 * that fetches one page of its events. Both branch on the scope's kind, the lobby being the one
 * kind without an id.
 */
#include "discussion_mode.h"

#include "tallowin_kit/url_encoding.h"

#include <QStringList>

QString transcriptScopeKey(const QString &workspaceId, const DiscussionMode &mode)
{
    switch (mode.kind()) {
    case DiscussionMode::Kind::Object:
        // The dereference holds because scopeId() is empty only for Workspace, which this case
        // excludes.
        return workspaceId + QStringLiteral("|obj:") + *mode.scopeId();
    case DiscussionMode::Kind::Discussion:
        return workspaceId + QStringLiteral("|disc:") + *mode.scopeId();
    case DiscussionMode::Kind::Workspace:
        break;
    }
    return workspaceId + QStringLiteral("|general");
}

QString eventPageQuery(const DiscussionMode &mode, const EventPagePosition &position, int limit)
{
    QStringList items;
    const auto add = [&items](const char *key, const QString &value) {
        items << QLatin1String(key) + QLatin1Char('=') + TallowinKit::percentEncoded(value);
    };
    if (mode.kind() == DiscussionMode::Kind::Workspace) {
        add("unscoped", QStringLiteral("1"));
        add("topic", QStringLiteral("agent.message"));
    } else if (const QString subject = mode.scopeId()->trimmed(); !subject.isEmpty()) {
        // A blank id adds no scope item at all. For discussion "d1" after 7 the result is
        // "?subject_object_id=d1&after=7&limit=50".
        add("subject_object_id", subject);
    }
    switch (position.kind) {
    case EventPagePosition::Kind::Latest:
        add("latest", QStringLiteral("1"));
        break;
    case EventPagePosition::Kind::After:
        add("after", QString::number(position.seq));
        break;
    case EventPagePosition::Kind::Before:
        add("before", QString::number(position.seq));
        break;
    }
    // The parameter counts here; position.limit is not read.
    add("limit", QString::number(limit));
    return QLatin1Char('?') + items.join(QLatin1Char('&'));
}
