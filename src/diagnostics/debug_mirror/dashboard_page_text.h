#pragma once

#include <QString>

// The debug mirror's dashboard as the loopback server serves it at "/": live events, the state,
// messages and consults, the takes. Its script reads the write token from the one placeholder
// "__TW_WRITE_TOKEN__". Compiled in from the loopback pages; any thread.
const QString &dashboardPageText();
