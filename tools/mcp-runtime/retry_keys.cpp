#include "retry_keys.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

RetryKeys::RetryKeys(const TallowinKit::Clock &clock, std::function<QString()> newKey)
    : m_clock(clock)
    , m_newKey(std::move(newKey))
{ }

QString RetryKeys::defaultNewKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString RetryKeys::callText(const QString &tool, const QJsonObject &arguments)
{
    // An object's members are kept in key order, so equal arguments give equal text whatever
    // order the agent wrote them in.
    return tool + QLatin1Char('\n')
        + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

void RetryKeys::forgetExpired()
{
    const TallowinKit::Milliseconds now = m_clock.monotonicNow();
    m_cancelled.erase(
        std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                       [now](const Cancelled &cancelled) { return now - cancelled.at > window; }),
        m_cancelled.end());
}

QString RetryKeys::begin(const QString &tool, const QJsonObject &arguments)
{
    forgetExpired();
    const QString call = callText(tool, arguments);
    QString key;
    // The latest cancellation of the same call, if any.
    for (auto it = m_cancelled.crbegin(); it != m_cancelled.crend(); ++it) {
        if (it->call == call) {
            key = it->key;
            break;
        }
    }
    if (key.isEmpty())
        key = m_newKey();
    m_out.insert(key, call);
    ++m_outCount[key];
    return key;
}

void RetryKeys::cancelledAfterSending(const QString &key)
{
    const auto out = m_out.constFind(key);
    if (out == m_out.constEnd())
        return;
    const QString call = *out;
    m_cancelled.erase(std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                                     [&key](const Cancelled &c) { return c.key == key; }),
                      m_cancelled.end());
    m_cancelled.append({call, key, m_clock.monotonicNow()});
    while (m_cancelled.size() > kept)
        m_cancelled.removeFirst();
}

void RetryKeys::ended(const QString &key, bool answered)
{
    if (answered)
        m_cancelled.erase(std::remove_if(m_cancelled.begin(), m_cancelled.end(),
                                         [&key](const Cancelled &c) { return c.key == key; }),
                          m_cancelled.end());
    const auto count = m_outCount.find(key);
    if (count == m_outCount.end())
        return;
    if (--*count > 0)
        return;
    m_outCount.erase(count);
    m_out.remove(key);
}
