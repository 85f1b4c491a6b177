#pragma once

#include <QString>

// The debug mirror's dashboard as the loopback server serves it at "/". Its script reads the
// write token from the one placeholder. Only the frame so far: the dashboard itself comes with
// the mirror.
inline QString dashboardPageText()
{
    return QStringLiteral(
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Tallowin Debug Mirror</title>\n</head>\n<body>\n<h1>Tallowin Debug Mirror</h1>\n"
        "<script>\nvar injToken=__TW_WRITE_TOKEN__;\n</script>\n</body>\n</html>\n");
}
