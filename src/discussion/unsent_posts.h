#pragma once

#include "tallowin_kit/wire_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The idempotency keys of the person's posts the workspace has not taken yet, by what they post.
// A post that failed (the server answered no one in time, yet may have taken it) and is sent
// again with the same body goes under the same key, so the workspace keeps it once; a post it
// took is forgotten, so the same words sent again later are a message of their own. One the
// feed shows after all (a person's message of the same words in the same place, newer than the
// feed was when it was first sent) is taken too. Bounded to `kept` posts, the oldest forgotten
// first. Main thread.
class UnsentPosts
{
public:
    static constexpr qsizetype kept = 16;

    // The key a post of `body` goes under; `since` is the newest seq the feed held when it went.
    QString keyFor(const QJsonObject &body, qint64 since = 0);
    // The post of `body` was taken.
    void taken(const QJsonObject &body);
    // When `event` is one of the posts: it is forgotten, and its text returned.
    std::optional<QString> takenIn(const TallowinKit::CoordinationEvent &event);
    bool isEmpty() const { return m_posts.isEmpty(); }

private:
    struct Post
    {
        QByteArray digest;
        QString key;
        QString text;
        std::optional<QString> subject;
        qint64 since = 0;
    };
    static QByteArray digest(const QJsonObject &body);

    QList<Post> m_posts; // oldest first
};
