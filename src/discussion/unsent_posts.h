#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

// The idempotency keys of the person's posts the workspace has not taken yet, by what they post.
// A post that failed (the server answered no one in time, yet may have taken it) and is sent
// again with the same body goes under the same key, so the workspace keeps it once; a post it
// took is forgotten, so the same words sent again later are a message of their own. Bounded to
// `kept` posts, the oldest forgotten first. Main thread.
class UnsentPosts
{
public:
    static constexpr qsizetype kept = 16;

    // The key a post of `body` goes under.
    QString keyFor(const QJsonObject &body);
    // The post of `body` was taken.
    void taken(const QJsonObject &body);

private:
    static QByteArray digest(const QJsonObject &body);

    QList<std::pair<QByteArray, QString>> m_keys; // oldest first
};
