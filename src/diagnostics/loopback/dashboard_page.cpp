#include "diagnostics/loopback/dashboard_page.h"

#include "diagnostics/debug_mirror/dashboard_page_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString writeTokenPlaceholder = QStringLiteral("__TW_WRITE_TOKEN__");

// The token as a JSON string value, quotes included.
QString tokenAsJSONString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // "[" + the string + "]"
    if (array.size() < 4 || !array.startsWith("[\"") || !array.endsWith("\"]"))
        return QStringLiteral("\"\"");
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString dashboardPage(const QString &pageText, const std::optional<QString> &writeToken)
{
    QString page = pageText;
    return page.replace(writeTokenPlaceholder, tokenAsJSONString(writeToken.value_or(QString())));
}

QString dashboardPage(const std::optional<QString> &writeToken)
{
    return dashboardPage(dashboardPageText(), writeToken);
}
