#pragma once

#include "ui/kit/tokens.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>

#include <optional>

class QApplication;

// The application's appearance: light or dark from the desktop's colour-scheme setting (the
// xdg-desktop-portal "org.freedesktop.appearance" "color-scheme"), else from the lightness of the
// palette the desktop gave us; reduce motion from the desktop's "enable-animations". It installs
// the kit's style (`KitStyle`, Fusion with readable field edges) with a palette built from the
// tokens, so standard widgets match the kit, keeps its scheme on the application for schemeOf,
// and repaints every window when the scheme changes.
// The composition root makes one.
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ColorScheme scheme READ scheme NOTIFY schemeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
public:
    explicit Theme(QApplication &app, QObject *parent = nullptr);
    ~Theme() override;

    ColorScheme scheme() const { return m_scheme; }
    bool reduceMotion() const;

    // Reads the desktop's settings and listens for their changes (session bus).
    void watchDesktop();
    // A fixed scheme instead of the desktop's (tools, screenshots); nullopt follows the desktop.
    void setSchemeOverride(std::optional<ColorScheme> scheme);
    void setReduceMotionOverride(std::optional<bool> reduce);

    // The palette standard widgets draw with under a scheme.
    static QPalette paletteFor(ColorScheme scheme);
    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 has no preference.
    static std::optional<ColorScheme> schemeFromPortal(uint value);

Q_SIGNALS:
    void schemeChanged();
    void reduceMotionChanged();

private Q_SLOTS:
    void onPortalSettingChanged(const QString &group, const QString &key,
                                const QDBusVariant &value);

private:
    void readPortal();
    void apply();
    void setDesktopScheme(std::optional<ColorScheme> scheme);
    void setDesktopAnimations(std::optional<bool> enabled);

    QApplication &m_app;
    ColorScheme m_fallback;
    std::optional<ColorScheme> m_desktopScheme;
    std::optional<ColorScheme> m_schemeOverride;
    std::optional<bool> m_desktopAnimations;
    std::optional<bool> m_reduceOverride;
    ColorScheme m_scheme = ColorScheme::Light;
    bool m_reduce = false;
};
