/*
 * Maps avatar indexes to asset names and a stat value to a hue; the wave name builds on the
 * portrait name, so index 0 gives "avatar-ondrel-wave".
 */
#include "avatar_library.h"

#include <algorithm>

namespace TallowinKit {

QString avatarAssetName(qint64 index)
{
    if (index == AvatarLibrary::managedSeatIndex)
        return AvatarLibrary::managedSeatAssetName;
    return QStringLiteral("avatar-") + QString::number(index);
}

QString waveAssetName(qint64 index)
{
    return avatarAssetName(index) + QStringLiteral("-wave");
}

double statHue(qint64 value)
{
    // Clamping first keeps the hue within 0 to 0.34; 50 gives 0.17.
    const qint64 clamped = std::min<qint64>(std::max<qint64>(value, 0), 100);
    return double(clamped) / 100.0 * 0.34;
}

} // namespace TallowinKit
