#pragma once

#include <QString>

namespace TallowinKit {

// The avatar set: index 0 is the managed seat, 1-8 the persona portraits.
namespace AvatarLibrary {
inline const QString managedSeatAssetName = QStringLiteral("avatar-ondrel");
inline constexpr qint64 managedSeatIndex = 0;
inline constexpr qint64 count = 8;
inline constexpr qint64 firstIndex = 1;
inline constexpr qint64 lastIndex = 8;
} // namespace AvatarLibrary

// "avatar-ondrel" for 0, else "avatar-" and the index; no clamping.
QString avatarAssetName(qint64 index);
// The portrait name and "-wave".
QString waveAssetName(qint64 index);
// The stat meter's hue: 0 at 0 and below, 0.34 at 100 and above.
double statHue(qint64 value);

} // namespace TallowinKit
