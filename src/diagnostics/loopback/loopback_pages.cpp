#include "diagnostics/loopback/loopback_pages.h"

#include "diagnostics/debug_mirror/dashboard_page_text.h"

#include <QFile>

QString loopbackPageText(const QString &fileName)
{
    QFile file(QStringLiteral(":/loopback/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

const QString &objectNameScript()
{
    static const QString script = loopbackPageText(QStringLiteral("object_name.js"));
    return script;
}

const QString &broadcastPageHTML()
{
    static const QString page = loopbackPageText(QStringLiteral("broadcast_top.html"))
        + objectNameScript() + loopbackPageText(QStringLiteral("broadcast_overlay.js"))
        + QStringLiteral("</script>\n</body>\n</html>\n");
    return page;
}

const QString &dashboardPageText()
{
    static const QString page = loopbackPageText(QStringLiteral("dashboard.html"));
    return page;
}
