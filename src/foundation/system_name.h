#pragma once

#include <QString>

// The operating system as a person names it ("Debian GNU/Linux 12 (bookworm)"): what reports
// about this computer say it runs.
QString operatingSystemName();
