#pragma once

#include "task_runner.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <algorithm>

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

// `widget` as its next paint draws it, between two turns of the event loop: the layouts it waits
// for done first, as a paint (posted at a lower priority) comes after them.
inline QPixmap grabAsPainted(QWidget *widget)
{
    // Each layout done may ask its parent's again.
    for (int i = 0; i < 16; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->grab();
}

// With TALLOWIN_SCREENSHOT_DIR set, saves `shot` as "<name>.png" there, in the scheme it shows.
inline void saveShot(const QPixmap &shot, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString file = name + QStringLiteral(".png");
    EXPECT_TRUE(shot.save(QDir(dir).filePath(file))) << file.toStdString();
}

// The same for one widget as it draws itself.
inline void saveWidgetInBothSchemes(Theme &theme, const QString &name, QWidget *widget)
{
    saveInBothSchemes(theme, name, [widget](ColorScheme) { return widget->grab(); });
}

// The same for a window with what opens over it drawn where the person sees it: each open menu
// at its place, each sheet `isSheet` names centred 80 px from the top, each in a hairline
// frame (what the window manager would draw), a sheet opened over another sheet after it.
inline void saveWindowInBothSchemes(Theme &theme, const QString &name, QWidget *window,
                                    const std::function<bool(const QWidget *)> &isSheet)
{
    saveInBothSchemes(theme, name, [window, &isSheet](ColorScheme scheme) {
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        QWidgetList tops = QApplication::topLevelWidgets();
        const auto windowsBelow = [](const QWidget *top) {
            int depth = 0;
            for (const QWidget *w = top->parentWidget(); w; w = w->parentWidget())
                depth += w->isWindow() ? 1 : 0;
            return depth;
        };
        std::stable_sort(tops.begin(), tops.end(), [&](const QWidget *a, const QWidget *b) {
            return windowsBelow(a) < windowsBelow(b);
        });
        for (QWidget *top : tops) {
            const bool sheet = isSheet(top);
            if (top == window || !top->isVisible() || !(qobject_cast<QMenu *>(top) || sheet))
                continue;
            const QPoint at = sheet ? QPoint((shot.width() - top->width()) / 2, 80)
                                    : top->geometry().topLeft() - window->geometry().topLeft();
            painter.drawPixmap(at, top->grab());
            painter.setPen(Tokens::hairline.resolve(scheme));
            painter.drawRect(QRect(at, top->size()).adjusted(0, 0, -1, -1));
        }
        return shot;
    });
}

} // namespace TestSupport
