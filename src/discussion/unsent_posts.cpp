#include "unsent_posts.h"

#include "tallowin_kit/write_retry.h"

#include <QCryptographicHash>
#include <QJsonDocument>

QByteArray UnsentPosts::digest(const QJsonObject &body)
{
    return QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha256);
}

QString UnsentPosts::keyFor(const QJsonObject &body)
{
    const QByteArray of = digest(body);
    for (const auto &[post, key] : std::as_const(m_keys)) {
        if (post == of)
            return key;
    }
    if (m_keys.size() >= kept)
        m_keys.removeFirst();
    m_keys.append({of, TallowinKit::WriteRetry::newKey()});
    return m_keys.last().second;
}

void UnsentPosts::taken(const QJsonObject &body)
{
    const QByteArray of = digest(body);
    m_keys.removeIf([&](const std::pair<QByteArray, QString> &entry) { return entry.first == of; });
}
