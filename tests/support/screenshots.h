#pragma once

#include "task_runner.h"
#include "ui/kit/theme.h"

#include <QDir>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace TestSupport {

// With TALLOWIN_SCREENSHOT_DIR set, saves what `shot` draws as "<name>-light.png" and
// "<name>-dark.png" there, the theme held at each scheme for its picture and then let go;
// nothing otherwise. Header-only: the widget test programs that use it link the screens.
inline void saveInBothSchemes(Theme &theme, const QString &name,
                              const std::function<QPixmap(ColorScheme)> &shot)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        processEventsFor(std::chrono::milliseconds(400));
        const QString file = name
            + (scheme == ColorScheme::Light ? QStringLiteral("-light.png")
                                            : QStringLiteral("-dark.png"));
        EXPECT_TRUE(shot(scheme).save(QDir(dir).filePath(file))) << file.toStdString();
    }
    theme.setSchemeOverride(std::nullopt);
}

} // namespace TestSupport
