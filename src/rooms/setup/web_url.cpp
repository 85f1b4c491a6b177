/*
 * Turns optional text into a URL by strict parsing, which refuses malformed input where Qt's
 * tolerant mode would try to repair it.
 */
#include "rooms/setup/web_url.h"

std::optional<QUrl> webURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}
