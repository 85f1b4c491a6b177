/*
 * Settles the application's colour scheme and motion setting and publishes them through the
 * palette, application properties and signals. Input comes from overrides, from the desktop portal
 * over D-Bus and from the palette found at construction; the setters store theirs and call
 * apply(), which works out the result. watchDesktop() is a separate step after construction, and
 * until a portal value arrives the fallback or an override decides.
 */
#include "ui/kit/theme.h"

#include "ui/kit/kit_logging.h"
#include "ui/kit/kit_style.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QWidget>

namespace {
// Shared by the subscription, the reads and the change handler, so all three name the same service
// and groups.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// Portal replies wrap the value in one or two variants depending on the portal's version.
QVariant unwrap(QVariant value)
{
    // Peels one layer per pass, so a value wrapped twice takes two passes and a bare one comes
    // back unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

Theme::Theme(QApplication &app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    // Must run before the style and apply() touch the palette; afterwards it would measure the
    // kit's own window colour instead of the one the application started with.
    m_fallback = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5
        ? ColorScheme::Dark
        : ColorScheme::Light;
    // QApplication takes ownership of the style.
    QApplication::setStyle(new KitStyle);
    apply();
}

Theme::~Theme()
{
    // A theme kept for a whole test program may outlive its application.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(themeSchemeProperty, QVariant());
}

bool Theme::reduceMotion() const
{
    return m_reduce;
}

void Theme::watchDesktop()
{
    auto bus = QDBusConnection::sessionBus();
    // Without a session bus the desktop values stay unset, and apply() falls back on its defaults.
    if (!bus.isConnected())
        return;
    // The change signal carries a QDBusVariant; unless Qt knows the type before subscribing,
    // the subscription silently fails and only the first read ever reaches the theme.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    // Read after subscribing, so a change made between the two steps still arrives as a signal.
    readPortal();
}

void Theme::readPortal()
{
    auto read = [this](const QString &group, const QString &key, auto onValue) {
        auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                      QStringLiteral("Read"));
        message << group << key;
        // The call is asynchronous, so a slow portal doesn't hold up the interface. The watcher is
        // a child of the theme, and so goes with it if the reply is still pending.
        auto *watcher
            = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [watcher, onValue](QDBusPendingCallWatcher *) {
                    // Deferred, because the watcher is still emitting finished at this point.
                    watcher->deleteLater();
                    QDBusPendingReply<QVariant> reply = *watcher;
                    if (reply.isError()) {
                        qCDebug(lcUiKit)
                            << "theme: portal setting unavailable:" << reply.error().name();
                        // On an error the setter isn't called: whatever was known before stays in
                        // force.
                        return;
                    }
                    onValue(unwrap(reply.value()));
                });
    };
    read(appearanceGroup, QStringLiteral("color-scheme"),
         [this](const QVariant &v) { setDesktopScheme(schemeFromPortal(v.toUInt())); });
    read(interfaceGroup, QStringLiteral("enable-animations"),
         [this](const QVariant &v) { setDesktopAnimations(v.toBool()); });
}

void Theme::onPortalSettingChanged(const QString &group, const QString &key,
                                   const QDBusVariant &value)
{
    const QVariant v = unwrap(value.variant());
    // Both group and key must match; other settings arrive through the same signal and are
    // ignored.
    if (group == appearanceGroup && key == QLatin1String("color-scheme"))
        setDesktopScheme(schemeFromPortal(v.toUInt()));
    else if (group == interfaceGroup && key == QLatin1String("enable-animations"))
        setDesktopAnimations(v.toBool());
}

std::optional<ColorScheme> Theme::schemeFromPortal(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    // Any other number means no stated choice, which leaves apply() to use m_fallback.
    default:
        return std::nullopt;
    }
}

void Theme::setDesktopScheme(std::optional<ColorScheme> scheme)
{
    // Stored even while an override is active, so clearing the override brings back the desktop's
    // latest choice.
    m_desktopScheme = scheme;
    apply();
}

void Theme::setDesktopAnimations(std::optional<bool> enabled)
{
    m_desktopAnimations = enabled;
    apply();
}

void Theme::setSchemeOverride(std::optional<ColorScheme> scheme)
{
    // Passing nullopt lifts the override and hands the decision back to the desktop value or the
    // fallback.
    m_schemeOverride = scheme;
    apply();
}

void Theme::setReduceMotionOverride(std::optional<bool> reduce)
{
    m_reduceOverride = reduce;
    apply();
}

void Theme::apply()
{
    // Override first, then desktop, then fallback: with no override, a Dark desktop beats a Light
    // fallback.
    const ColorScheme scheme = m_schemeOverride.value_or(m_desktopScheme.value_or(m_fallback));
    // The desktop reports whether animations are on, the reverse of reduce, hence the negation.
    // With nothing known, animations count as on and reduce is false.
    const bool reduce = m_reduceOverride.value_or(!m_desktopAnimations.value_or(true));
    // Until kitThemed is set the scheme counts as moved, so a first run installs the palette even
    // if the scheme equals m_scheme's initial value.
    const bool schemeMoved = scheme != m_scheme || !m_app.property("kitThemed").toBool();
    m_app.setProperty("kitThemed", true);
    // Before the palette, so widgets that re-read their colours on its change see the scheme.
    m_app.setProperty(themeSchemeProperty, int(scheme));
    if (schemeMoved) {
        // Stored before the signal, so its receivers already see the new scheme.
        m_scheme = scheme;
        QApplication::setPalette(paletteFor(scheme));
        // Custom-painted kit widgets resolve tokens at paint time; make every window repaint.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->update();
        Q_EMIT schemeChanged();
    }
    // The property test plays the same part for motion: the value is published once even if it
    // equals m_reduce's initial one.
    if (reduce != m_reduce || !m_app.property("reduceMotion").isValid()) {
        m_reduce = reduce;
        m_app.setProperty("reduceMotion", reduce);
        Q_EMIT reduceMotionChanged();
    }
}

QPalette Theme::paletteFor(ColorScheme scheme)
{
    using namespace Tokens;
    // Everything resolves against the scheme passed in, not the application's current one.
    const QColor text = ink.resolve(scheme);
    QPalette p;
    p.setColor(QPalette::Window, canvas.resolve(scheme));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, card.resolve(scheme));
    p.setColor(QPalette::AlternateBase, surface.resolve(scheme));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, cardRaised.resolve(scheme));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, inkOnDark.resolve(scheme));
    p.setColor(QPalette::Highlight, accent.resolve(scheme));
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::Link, info.resolve(scheme));
    p.setColor(QPalette::PlaceholderText, inkTertiary.resolve(scheme));
    p.setColor(QPalette::ToolTipBase, cardRaised.resolve(scheme));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Mid, hairline.resolve(scheme));
    p.setColor(QPalette::Midlight, hairline.resolve(scheme));
    p.setColor(QPalette::Dark, hairline.resolve(scheme));
    p.setColor(QPalette::Light, surface.resolve(scheme));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    const QColor muted = inkTertiary.resolve(scheme);
    // Setting a role without a group covers all groups, so these disabled colours have to come
    // after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    return p;
}
