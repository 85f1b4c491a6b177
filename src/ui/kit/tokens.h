#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <chrono>

class QWidget;

// Hexadecimal colour as persona and cue colours are stored: an optional "#", then a number read
// like a text scanner reads hex (leading blanks, optional "0x", stops at the first non-digit).
// The low 24 bits are red, green and blue; anything unreadable is black. Always opaque.
QColor colorFromHex(QStringView text);

enum class ColorScheme { Light, Dark };
Q_DECLARE_METATYPE(ColorScheme)

// A colour that follows the appearance: its dark value under a dark scheme, else its light one.
struct DynamicColor
{
    QString dark;
    QString light;

    QColor resolve(ColorScheme scheme) const;
    // Resolved against the scheme the widget is drawn in (see schemeOf).
    QColor resolve(const QWidget *widget) const;
};

// The scheme a widget is drawn in: the theme's while there is one (see Theme), else dark when the
// widget's window colour is dark.
ColorScheme schemeOf(const QWidget *widget);
// The application property under which the theme keeps its scheme (an int of ColorScheme).
inline constexpr char themeSchemeProperty[] = "kitScheme";

struct TypeToken
{
    int size; // logical pixels
    QFont::Weight weight;
    bool monospaced = false;
};

// The font of a type token; sizes are pixel sizes (the design's points are logical pixels).
QFont kitFont(const TypeToken &token);
QFont kitFont(const TypeToken &token, QFont::Weight weight);

struct MotionToken
{
    QEasingCurve::Type curve;
    std::chrono::milliseconds duration;
};

// A spring animation: the period of its undamped swing and how strongly it is damped (1: no
// overshoot).
struct SpringToken
{
    double response; // seconds
    double dampingFraction;
};

struct ShadowToken
{
    QColor color;
    qreal radius;
    qreal dx;
    qreal dy;
};

struct RoomTint
{
    DynamicColor background;
    DynamicColor foreground;
};

// The design tokens. Screens take their chrome colours, type and motion from these only.
namespace Tokens {

inline const DynamicColor ink {"#F5F7FA", "#1D1D1F"};
inline const DynamicColor inkSecondary {"#AEB8C6", "#6E6E73"};
inline const DynamicColor inkTertiary {"#7F8EA1", "#6F6F74"};
inline const DynamicColor inkFaint {"#97A3B3", "#5E5E63"};
inline const DynamicColor hairline {"#243244", "#D2D2D7"};
inline const DynamicColor inkOnDark {"#F5F7FA", "#F5F7FA"};
inline const DynamicColor inkSecondaryOnDark {"#AEB8C6", "#AEB8C6"};
inline const DynamicColor canvas {"#07111B", "#F5F5F7"};
inline const DynamicColor surface {"#0E1A28", "#FAFAFA"};
inline const DynamicColor card {"#111E2D", "#FFFFFF"};
inline const DynamicColor cardRaised {"#142235", "#FFFFFF"};
inline const DynamicColor accent {"#3B82F6", "#3B82F6"};
// The keyboard focus ring: the accent made to stand 3:1 from the grounds and hairlines it crosses.
inline const DynamicColor focusRing {"#60A5FA", "#2563EB"};
inline const DynamicColor success {"#52C878", "#30D158"};
inline const DynamicColor warning {"#F5B84B", "#FF9F0A"};
inline const DynamicColor danger {"#F87171", "#FF453A"};
inline const DynamicColor info {"#64D2FF", "#0A84FF"};
inline const DynamicColor violet {"#A78BFA", "#7C3AED"};
inline const DynamicColor violetWash {"#241C3F", "#F3EEFF"};
inline const DynamicColor violetEdge {"#4C3D85", "#C4B5FD"};
// A text field's edge: 3:1 from the field's fill and from the window around it.
inline const DynamicColor fieldEdge {"#6F7D8F", "#86868B"};

QColor accentRing(); // "#3B82F6" at 0.28
QColor accentRingStrong(); // "#3B82F6" at 0.34

// Six (background, foreground) pairs for room letter badges.
const QList<RoomTint> &roomTints();
// A non-negative palette index, taken modulo the number of tints.
const RoomTint &roomTint(int index);

inline constexpr TypeToken typeDisplay {40, QFont::DemiBold};
inline constexpr TypeToken typeTitle1 {34, QFont::DemiBold};
inline constexpr TypeToken typeTitle2 {28, QFont::DemiBold};
inline constexpr TypeToken typeTitle3 {22, QFont::DemiBold};
inline constexpr TypeToken typeHeadline {18, QFont::DemiBold};
inline constexpr TypeToken typeWordmark {18, QFont::ExtraLight};
inline constexpr TypeToken typeBodyLarge {15, QFont::Normal};
inline constexpr TypeToken typeBody {14, QFont::Normal};
inline constexpr TypeToken typeCallout {13, QFont::Normal};
inline constexpr TypeToken typeCaption {12, QFont::Normal};
inline constexpr TypeToken typeBadge {11, QFont::Medium};
inline constexpr TypeToken typeMono {13, QFont::Normal, true};

ShadowToken cardShadow();

inline constexpr MotionToken motionQuick {QEasingCurve::OutQuad, std::chrono::milliseconds(150)};
inline constexpr MotionToken motionStandard {QEasingCurve::InOutQuad,
                                             std::chrono::milliseconds(200)};
inline constexpr MotionToken motionGentle {QEasingCurve::InOutQuad, std::chrono::milliseconds(250)};
inline constexpr MotionToken motionBoardFade {QEasingCurve::OutQuad,
                                              std::chrono::milliseconds(900)};
// Timing curve (0.2, 0.9) (0.3, 1.0) over 0.5 s.
QEasingCurve motionBoardEntranceCurve();
inline constexpr std::chrono::milliseconds motionBoardEntrance {500};
// Spring, response 0.42 s, damping fraction 0.55, blend duration 0 (room board moves).
inline constexpr SpringToken motionBoardSpring {0.42, 0.55};
// The spring's position (0 at rest, 1 at its target) `seconds` after it starts.
qreal springPosition(const SpringToken &spring, qreal seconds);
// How long the spring takes to settle within 0.1 % of its target.
std::chrono::milliseconds springSettleDuration(const SpringToken &spring);
// The board spring as an easing curve over springSettleDuration(motionBoardSpring).
QEasingCurve motionBoardSpringCurve();

// Skeleton fill and highlight: `ink` at 0.11 and 0.14.
QColor skeletonFill(ColorScheme scheme);
QColor skeletonShimmer(ColorScheme scheme);

// The card sweep: at progress p a card sits (1 - p) * 28 px left of its place at opacity p.
inline qreal cardSweepOffset(qreal progress)
{
    return (1.0 - progress) * -28.0;
}

} // namespace Tokens

// Whether motion is reduced for a widget: the nearest "reduceMotion" property on it or its
// ancestors, else the application's (the theme keeps that one in step with the desktop).
bool reduceMotion(const QWidget *widget);

// A colour with another opacity.
QColor withAlpha(QColor color, qreal alpha);

// The contrast ratio of two opaque colours as WCAG 2 measures it, 1 to 21.
qreal contrastRatio(const QColor &a, const QColor &b);
// `color`, moved towards black on a light `ground` and towards white on a dark one as far as it
// must to stand `ratio` from it (as far as black or white go when that is not enough).
QColor readableOn(const QColor &color, const QColor &ground, qreal ratio);
// A fill of `tint` that white text reads on as text must (4.5:1): the tint, darkened as far as
// it must be (the accent stands 3.7:1 under white).
QColor fillUnderWhite(const QColor &tint);
// `tint` in each scheme, moved as far as text must be to read on `ground` there (4.5:1).
DynamicColor readableInk(const DynamicColor &tint, const DynamicColor &ground);
