/*
 * Turns the kit's stored token values into things Qt can draw with: hex strings into colours, type
 * tokens into fonts, spring numbers into easing curves. A DynamicColor picks its dark or light
 * string by scheme, and for a widget that scheme comes from schemeOf, which reads the application
 * property before it looks at a palette. The contrast helpers build on one another: relative
 * luminance gives a ratio, readableOn moves a colour until the ratio is met, and fillUnderWhite
 * and readableInk apply that at 4.5:1.
 */
#include "ui/kit/tokens.h"

#include "agents/terminal/fixed_pitch_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

QColor colorFromHex(QStringView text)
{
    if (text.startsWith(u'#'))
        text = text.mid(1);
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // An "0x" prefix counts only when a hex digit follows it, as a scanner reads it.
    auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (i + 2 < text.size() && text.at(i) == u'0'
        && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X') && isHex(text.at(i + 2)))
        i += 2;
    // Digits are shifted in from the right with no regard to how many there are, so "#3B82F6"
    // gives 59, 130, 246, while a three-digit "#FFF" is 0x000FFF and gives 0, 15, 255.
    quint64 value = 0;
    for (; i < text.size() && isHex(text.at(i)); ++i) {
        const QChar c = text.at(i);
        const int digit = c <= u'9' ? c.unicode() - u'0' : (c.toLower().unicode() - u'a' + 10);
        value = (value << 4) | quint64(digit); // overflow keeps the low bits, which are all we use
    }
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor DynamicColor::resolve(ColorScheme scheme) const
{
    return colorFromHex(scheme == ColorScheme::Dark ? dark : light);
}

QColor DynamicColor::resolve(const QWidget *widget) const
{
    return resolve(schemeOf(widget));
}

ColorScheme schemeOf(const QWidget *widget)
{
    // A widget's window colour may be see-through or a fill of its own (a card, a line), so the
    // theme's scheme, once there is a theme, is the one that counts.
    if (qApp) {
        const QVariant themed = qApp->property(themeSchemeProperty);
        if (themed.isValid())
            return themed.toInt() == int(ColorScheme::Dark) ? ColorScheme::Dark
                                                            : ColorScheme::Light;
    }
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::Dark
                                                              : ColorScheme::Light;
}

QFont kitFont(const TypeToken &token)
{
    return kitFont(token, token.weight);
}

QFont kitFont(const TypeToken &token, QFont::Weight weight)
{
    QFont font = token.monospaced ? fixedPitchFont() : QApplication::font();
    font.setPixelSize(token.size);
    font.setWeight(weight);
    return font;
}

namespace Tokens {

QColor accentRing()
{
    return withAlpha(colorFromHex(u"#3B82F6"), 0.28);
}

QColor accentRingStrong()
{
    return withAlpha(colorFromHex(u"#3B82F6"), 0.34);
}

const QList<RoomTint> &roomTints()
{
    // Built once and kept for the life of the program, so the references that roomTints and
    // roomTint return stay valid.
    static const QList<RoomTint> tints {
        {{"#1E3556", "#DCE8FB"}, {"#B9D2F7", "#1E4E9A"}},
        {{"#143331", "#D8F1E8"}, {"#9ED9C4", "#0F5C47"}},
        {{"#2A2142", "#E8E1FA"}, {"#C9B8F2", "#4A3696"}},
        {{"#35271B", "#F7E7D6"}, {"#EBC59B", "#7A4A16"}},
        {{"#3A1F2C", "#F9DDE7"}, {"#F2B8CC", "#8A2C4E"}},
        {{"#1F2F1B", "#E3F0D6"}, {"#BFE0A0", "#3B6316"}},
    };
    return tints;
}

const RoomTint &roomTint(int index)
{
    const auto &tints = roomTints();
    const int n = int(tints.size());
    // In C++ the remainder keeps the sign of the index, hence the second step: with six tints, -1
    // gives -1, then 5; 8 gives 2.
    return tints.at(((index % n) + n) % n);
}

ShadowToken cardShadow()
{
    return {QColor(0, 0, 0, qRound(0.08 * 255)), 12, 0, 4};
}

QEasingCurve motionBoardEntranceCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself, and the last point has to be (1, 1) for the easing to
    // end on its target.
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return curve;
}

qreal springPosition(const SpringToken &spring, qreal seconds)
{
    const qreal omega = 2.0 * M_PI / spring.response;
    const qreal zeta = spring.dampingFraction;
    const qreal decay = std::exp(-zeta * omega * seconds);
    // At a damping of 1 the damped frequency below would be zero and is divided by, so the
    // swing-free form is used from there up.
    if (zeta >= 1.0)
        return 1.0 - decay * (1.0 + omega * seconds);
    const qreal damped = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0
        - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

std::chrono::milliseconds springSettleDuration(const SpringToken &spring)
{
    const qreal omega = 2.0 * M_PI / spring.response;
    // Solves exp(-zeta * omega * t) = 0.001 for t, the moment the decay has shrunk to a
    // thousandth. For the board spring omega is about 14.96, so t = 6.908 / (0.55 * 14.96), about
    // 840 ms.
    const qreal seconds = -std::log(0.001) / (std::min(spring.dampingFraction, 1.0) * omega);
    return std::chrono::milliseconds(qRound64(seconds * 1000.0));
}

namespace {
qreal boardSpringEasing(qreal progress)
{
    const qreal settle = springSettleDuration(motionBoardSpring).count() / 1000.0;
    // The spring is only very near 1 when its time is up, so the end is pinned to exactly 1.
    // Before that the value may pass the target: the board spring peaks at about 1.13 near
    // progress 0.3.
    return progress >= 1.0 ? 1.0 : springPosition(motionBoardSpring, progress * settle);
}
} // namespace

QEasingCurve motionBoardSpringCurve()
{
    QEasingCurve curve;
    curve.setCustomType(&boardSpringEasing);
    return curve;
}

QColor skeletonFill(ColorScheme scheme)
{
    return withAlpha(ink.resolve(scheme), 0.11);
}

QColor skeletonShimmer(ColorScheme scheme)
{
    return withAlpha(ink.resolve(scheme), 0.14);
}

} // namespace Tokens

bool reduceMotion(const QWidget *widget)
{
    // The nearest valid property wins even when it is false, so a widget can turn motion back on
    // beneath an ancestor that reduces it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property("reduceMotion");
        if (value.isValid())
            return value.toBool();
    }
    return qApp && qApp->property("reduceMotion").toBool();
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

namespace {

qreal relativeLuminance(const QColor &color)
{
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

} // namespace

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black, and puts white against black at 1.05 / 0.05
    // = 21. The order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &color, const QColor &ground, qreal ratio)
{
    // Towards whichever end stands further from the ground.
    const QColor end = contrastRatio(Qt::black, ground) >= contrastRatio(Qt::white, ground)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    QColor moved = color;
    for (int step = 1; step <= 20 && contrastRatio(moved, ground) < ratio; ++step) {
        // In whole steps of a channel, as a style sheet writes it.
        const qreal t = step / 20.0;
        // Mixes from the original colour, not from the last step, so t is the whole distance
        // covered and step 20 lands exactly on black or white.
        const auto mix
            = [t](qreal from, qreal to) { return qRound((from * (1 - t) + to * t) * 255); };
        moved = QColor(mix(color.redF(), end.redF()), mix(color.greenF(), end.greenF()),
                       mix(color.blueF(), end.blueF()));
    }
    return moved;
}

QColor fillUnderWhite(const QColor &tint)
{
    // Contrast is symmetric, so a colour that reads on white is also one that white reads on. The
    // accent #3B82F6 goes from 3.7:1 to about 4.4:1 after two steps and stops at the third, near
    // 4.9:1.
    return readableOn(tint, Qt::white, 4.5);
}

DynamicColor readableInk(const DynamicColor &tint, const DynamicColor &ground)
{
    const auto in = [&](ColorScheme scheme) {
        return readableOn(tint.resolve(scheme), ground.resolve(scheme), 4.5).name();
    };
    // The struct holds dark first, the reverse of the enum's order.
    return {in(ColorScheme::Dark), in(ColorScheme::Light)};
}
