/*
 * Tracks posts in one list and matches them in two ways: by a digest of the whole body while the
 * caller still holds that body, and by text, subject and seq when only a feed event is at hand.
 * Either match removes the entry, after which the same body gets a new key.
 */
#include "unsent_posts.h"

#include "tallowin_kit/write_retry.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace {

const QString personsMessage = QStringLiteral("human.message");

} // namespace

QByteArray UnsentPosts::digest(const QJsonObject &body)
{
    return QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha256);
}

QString UnsentPosts::keyFor(const QJsonObject &body, qint64 since)
{
    const QByteArray of = digest(body);
    for (const Post &post : std::as_const(m_posts)) {
        if (post.digest == of)
            return post.key;
    }
    if (m_posts.size() >= kept)
        m_posts.removeFirst();
    const QJsonValue subject = body.value(QLatin1String("subject_object_id"));
    // A repeat returns above without touching the entry, so the first `since` stands: sent at 10
    // and retried at 14, an event with seq 12 still matches.
    m_posts.append({of, TallowinKit::WriteRetry::newKey(),
                    body.value(QLatin1String("payload"))[QLatin1String("text")].toString(),
                    subject.isString() ? std::optional(subject.toString()) : std::nullopt, since});
    return m_posts.last().key;
}

void UnsentPosts::taken(const QJsonObject &body)
{
    const QByteArray of = digest(body);
    m_posts.removeIf([&](const Post &post) { return post.digest == of; });
}

std::optional<QString> UnsentPosts::takenIn(const TallowinKit::CoordinationEvent &event)
{
    if (event.type != personsMessage || m_posts.isEmpty())
        return std::nullopt;
    const std::optional<QString> text
        = TallowinKit::stringMember(event.payload, QStringLiteral("text"));
    if (!text)
        return std::nullopt;
    for (qsizetype i = 0; i < m_posts.size(); ++i) {
        const Post &post = m_posts.at(i);
        if (post.text == *text && post.subject == event.subject_object_id
            && event.seq > post.since) {
            // Removing the entry invalidates `post`, so the event's text is returned. One event
            // settles one post at most.
            m_posts.removeAt(i);
            return text;
        }
    }
    return std::nullopt;
}
