/*
 * Finds the hosting flag among arguments after the program name.
 */
#include "hosting_launch.h"

bool isHostingLaunch(const QStringList &arguments)
{
    return arguments.mid(1).contains(QLatin1String(hostingLaunchArgument));
}
