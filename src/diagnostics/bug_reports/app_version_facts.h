#pragma once

#include "foundation/application_info.h"

// The version texts crash files and bug reports carry: the info file's values, "?" when missing.
inline QString appShortVersion(const ApplicationInfo &info)
{
    return info.value(ApplicationInfo::shortVersionKey).value_or(QStringLiteral("?"));
}
inline QString appBuildNumber(const ApplicationInfo &info)
{
    return info.value(ApplicationInfo::bundleVersionKey).value_or(QStringLiteral("?"));
}
