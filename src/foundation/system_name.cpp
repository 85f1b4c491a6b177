/*
 * Passes on the product name Qt reports for the running system.
 */
#include "system_name.h"

#include <QSysInfo>

QString operatingSystemName()
{
    return QSysInfo::prettyProductName();
}
