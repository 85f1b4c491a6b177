#include "diagnostics/loopback/viewer_page.h"

#include "diagnostics/loopback/loopback_pages.h"

const QString &viewerPageCSS()
{
    static const QString css = loopbackPageText(QStringLiteral("viewer.css"));
    return css;
}

const QString &viewerPageHTML()
{
    static const QString page = loopbackPageText(QStringLiteral("viewer_head.html"))
        + QStringLiteral("<style>\n") + viewerPageCSS() + QStringLiteral("</style>\n</head>\n")
        + loopbackPageText(QStringLiteral("viewer_body.html")) + objectNameScript()
        + loopbackPageText(QStringLiteral("viewer_player.js"))
        + QStringLiteral("</script>\n</body>\n</html>\n");
    return page;
}
