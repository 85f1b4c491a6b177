/*
 * Checks the kit's colours, fonts, theme and motion values against fixed results. Hex parsing,
 * token resolution and portal values run as tables, one named test per row, and the token table
 * builds its expected colours with the same parser the hex table checks, so a parser fault can
 * hide or distort token results. The theme tests change the application object shared by the whole
 * program, so they save its palette first and restore it last. The motion tests evaluate the
 * spring and offset functions directly, then drive a card widget by setting progress by hand,
 * without waiting on a clock.
 */
#include "ui/kit/card_sweep.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace tokens_test {

namespace {

struct HexCase
{
    // Becomes the suffix of the generated test's name, so it must be unique within its table and
    // hold only letters, digits and underscores.
    const char *name;
    QString text;
    QColor expected;
};

class ColorFromHexTest : public testing::TestWithParam<HexCase>
{
};

TEST_P(ColorFromHexTest, readsLikeAHexScanner)
{
    const QColor c = colorFromHex(GetParam().text);
    EXPECT_EQ(c.rgba(), GetParam().expected.rgba()) << c.name().toStdString();
    // The result is opaque even for eight digits: the leading pair is dropped, not read as alpha.
    EXPECT_EQ(c.alpha(), 255);
}

// The text is read as one number whose low 24 bits are the colour. "FFF" is 0x000FFF, hence red 0,
// green 15, blue 255, not the white of CSS shorthand. "#12zz56" stops after 0x12, which lands in
// blue. Input with no leading digit gives 0, black. The 24-digit row is too long for 64 bits and
// must still keep 0A0B0C; a parser that clamps at its maximum would give white.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorFromHexTest,
    testing::Values(HexCase {"withHash", "#3B82F6", QColor(0x3B, 0x82, 0xF6)},
                    HexCase {"withoutHash", "3B82F6", QColor(0x3B, 0x82, 0xF6)},
                    HexCase {"lowerCase", "#3b82f6", QColor(0x3B, 0x82, 0xF6)},
                    HexCase {"empty", "", QColor(0, 0, 0)},
                    HexCase {"onlyHash", "#", QColor(0, 0, 0)},
                    HexCase {"letterBeyondF", "G12345", QColor(0, 0, 0)},
                    HexCase {"threeDigitsAreANumber", "FFF", QColor(0, 15, 255)},
                    HexCase {"eightDigitsKeepLastSix", "#11223344", QColor(0x22, 0x33, 0x44)},
                    HexCase {"stopsAtNonDigit", "#12zz56", QColor(0, 0, 0x12)},
                    HexCase {"leadingBlanksSkipped", "  00FF00", QColor(0, 255, 0)},
                    HexCase {"zeroXPrefix", "0xFF0000", QColor(255, 0, 0)},
                    HexCase {"zeroXWithoutDigits", "0x", QColor(0, 0, 0)},
                    HexCase {"hugeNumberKeepsLowBits", "FFFFFFFFFFFFFFFFFF0A0B0C",
                             QColor(0x0A, 0x0B, 0x0C)}),
    [](const auto &info) { return std::string(info.param.name); });

struct TokenCase
{
    const char *name;
    // Points at the shared token itself, so a row follows the token's current definition while the
    // two strings beside it pin the expected values.
    const DynamicColor *token;
    const char *dark;
    const char *light;
};

class TokenResolutionTest : public testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenResolutionTest, darkSchemeTakesDarkValueElseLight)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.token->resolve(ColorScheme::Dark), colorFromHex(QString::fromLatin1(c.dark)));
    EXPECT_EQ(c.token->resolve(ColorScheme::Light), colorFromHex(QString::fromLatin1(c.light)));
}

// Values as other screens cite them under their own names; a name resolves by value.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenResolutionTest,
    testing::Values(TokenCase {"ink", &Tokens::ink, "#F5F7FA", "#1D1D1F"},
                    TokenCase {"inkSecondary", &Tokens::inkSecondary, "#AEB8C6", "#6E6E73"},
                    TokenCase {"inkTertiary", &Tokens::inkTertiary, "#7F8EA1", "#6F6F74"},
                    TokenCase {"inkOnDarkSameInBoth", &Tokens::inkOnDark, "#F5F7FA", "#F5F7FA"},
                    TokenCase {"hairline", &Tokens::hairline, "#243244", "#D2D2D7"},
                    TokenCase {"canvasIsBackdrop", &Tokens::canvas, "#07111B", "#F5F5F7"},
                    TokenCase {"surface", &Tokens::surface, "#0E1A28", "#FAFAFA"},
                    TokenCase {"cardIsFieldSurface", &Tokens::card, "#111E2D", "#FFFFFF"},
                    TokenCase {"cardRaised", &Tokens::cardRaised, "#142235", "#FFFFFF"},
                    TokenCase {"accent", &Tokens::accent, "#3B82F6", "#3B82F6"},
                    TokenCase {"focusRing", &Tokens::focusRing, "#60A5FA", "#2563EB"},
                    TokenCase {"fieldEdge", &Tokens::fieldEdge, "#6F7D8F", "#86868B"},
                    TokenCase {"danger", &Tokens::danger, "#F87171", "#FF453A"},
                    TokenCase {"infoIsLink", &Tokens::info, "#64D2FF", "#0A84FF"},
                    TokenCase {"violetWash", &Tokens::violetWash, "#241C3F", "#F3EEFF"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RoomTints, indexIsTakenModuloSix)
{
    // 7 modulo 6 is 1, so this reads the second tint; the next line reads the first.
    EXPECT_EQ(Tokens::roomTint(7).background.light, QStringLiteral("#D8F1E8"));
    EXPECT_EQ(Tokens::roomTint(0).foreground.dark, QStringLiteral("#B9D2F7"));
    EXPECT_EQ(Tokens::roomTints().size(), 6);
}

TEST(TypeTokens, sizesArePixelSizes)
{
    const QFont body = kitFont(Tokens::typeCallout);
    // QFont::pixelSize() returns -1 for a font sized in points, so this also proves that the size
    // was set in pixels.
    EXPECT_EQ(body.pixelSize(), 13);
    EXPECT_EQ(kitFont(Tokens::typeBadge).weight(), QFont::Medium);
    // QFontInfo describes the font the system matched, not the one requested, so this needs a
    // fixed-pitch font on the machine running the test.
    EXPECT_TRUE(QFontInfo(kitFont(Tokens::typeMono)).fixedPitch());
}

TEST(CardSweep, halfwayIsFourteenLeft)
{
    EXPECT_DOUBLE_EQ(Tokens::cardSweepOffset(0.5), -14.0);
    EXPECT_DOUBLE_EQ(Tokens::cardSweepOffset(1.0), 0.0);
}

struct PortalCase
{
    const char *name;
    uint value;
    // Empty when the portal value names no scheme, as for 0 and for the unknown 7, which must not
    // fall back to light or dark.
    std::optional<ColorScheme> scheme;
};

class PortalSchemeTest : public testing::TestWithParam<PortalCase>
{
};

TEST_P(PortalSchemeTest, mapsPortalValue)
{
    EXPECT_EQ(Theme::schemeFromPortal(GetParam().value), GetParam().scheme);
}

INSTANTIATE_TEST_SUITE_P(Table, PortalSchemeTest,
                         testing::Values(PortalCase {"noPreference", 0, std::nullopt},
                                         PortalCase {"preferDark", 1, ColorScheme::Dark},
                                         PortalCase {"preferLight", 2, ColorScheme::Light},
                                         PortalCase {"unknown", 7, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Theme, schemeDrivesThePaletteWidgetsResolveAgainst)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // Taken before the Theme exists, since the theme replaces the application's palette. Only
    // non-fatal checks follow, so a failed one still reaches the restore at the end.
    const QPalette saved = QApplication::palette();
    Theme theme(*app);
    QWidget widget;
    theme.setSchemeOverride(ColorScheme::Dark);
    QCoreApplication::processEvents(); // widgets take the new palette from a posted event
    EXPECT_EQ(schemeOf(&widget), ColorScheme::Dark);
    EXPECT_EQ(Tokens::ink.resolve(&widget), colorFromHex(u"#F5F7FA"));
    theme.setSchemeOverride(ColorScheme::Light);
    QCoreApplication::processEvents();
    EXPECT_EQ(schemeOf(&widget), ColorScheme::Light);
    EXPECT_EQ(Tokens::ink.resolve(&widget), colorFromHex(u"#1D1D1F"));

    theme.setReduceMotionOverride(true);
    EXPECT_TRUE(reduceMotion(&widget));
    // Set while the override is still true: the false result then shows that the widget's own
    // property wins over the application-wide setting.
    widget.setProperty("reduceMotion", false);
    EXPECT_FALSE(reduceMotion(&widget));
    theme.setReduceMotionOverride(false);
    // An invalid QVariant removes a dynamic property altogether, so later tests find it unset
    // rather than false.
    app->setProperty("reduceMotion", QVariant());
    QApplication::setPalette(saved);
}

// A see-through list or a card's own fill does not make its texts guess another scheme.
TEST(Theme, aWidgetsOwnWindowColourLeavesItInTheThemesScheme)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    const QPalette saved = QApplication::palette();
    {
        Theme theme(*app);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            QCoreApplication::processEvents();
            // White under the dark scheme and black under the light one are the telling cases:
            // judging by the fill's lightness would give the wrong scheme.
            for (const QColor &fill : {QColor(Qt::transparent), QColor(Qt::white),
                                       QColor(Qt::black), Tokens::hairline.resolve(scheme)}) {
                SCOPED_TRACE(fill.name(QColor::HexArgb).toStdString());
                QWidget parent;
                QPalette own = parent.palette();
                own.setColor(QPalette::Window, fill);
                parent.setPalette(own);
                // Created after the parent has its fill, so the label starts out under the altered
                // palette. The parent owns it and deletes it at the end of each round.
                auto *text = new TWText(QStringLiteral("Offline"), Tokens::typeCaption,
                                        Tokens::inkTertiary, &parent);
                EXPECT_EQ(schemeOf(&parent), scheme);
                EXPECT_EQ(text->palette().color(QPalette::WindowText),
                          Tokens::inkTertiary.resolve(scheme));
            }
        }
    }
    // Without a theme a widget's own window colour is all there is to go by.
    QWidget dark;
    QPalette own = dark.palette();
    own.setColor(QPalette::Window, Qt::black);
    dark.setPalette(own);
    EXPECT_EQ(schemeOf(&dark), ColorScheme::Dark);
    QApplication::setPalette(saved);
}

// A kit label inside a button draws in its own colour, not in the button's text colour.
TEST(Theme, aKitLabelInAButtonDrawsInItsOwnColour)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    const QPalette saved = QApplication::palette();
    {
        Theme theme(*app);
        QPushButton button;
        auto *text = new TWText(QStringLiteral("Online"), Tokens::typeCaption, Tokens::inkTertiary,
                                &button);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            QCoreApplication::processEvents();
            // Asks the label for its role instead of assuming WindowText, because a child of a
            // button can take ButtonText from its parent. The label is older than both scheme
            // changes, so it must also follow them.
            EXPECT_EQ(text->palette().color(text->foregroundRole()),
                      Tokens::inkTertiary.resolve(scheme));
        }
    }
    QApplication::setPalette(saved);
}

TEST(MotionTokens, theBoardSpringOvershootsOnceAndSettles)
{
    const SpringToken spring = Tokens::motionBoardSpring;
    EXPECT_DOUBLE_EQ(spring.response, 0.42);
    EXPECT_DOUBLE_EQ(spring.dampingFraction, 0.55);
    EXPECT_NEAR(Tokens::springPosition(spring, 0), 0.0, 1e-9);
    qreal peak = 0;
    // A standard damped spring with these values peaks near 1.13 at about 0.25 s, well inside the
    // 600 ms sampled and between the two bounds below.
    for (int ms = 0; ms <= 600; ms += 5)
        peak = std::max(peak, Tokens::springPosition(spring, ms / 1000.0));
    EXPECT_GT(peak, 1.05) << "a damping fraction of 0.55 overshoots";
    EXPECT_LT(peak, 1.2);
    const auto settle = Tokens::springSettleDuration(spring);
    // At the settle time the spring is only within 0.002 of its target, whereas the easing curve
    // must end on exactly 1, so that an animation lands on its final value.
    EXPECT_NEAR(Tokens::springPosition(spring, settle.count() / 1000.0), 1.0, 0.002);
    const QEasingCurve curve = Tokens::motionBoardSpringCurve();
    EXPECT_NEAR(curve.valueForProgress(0), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1.0);
    EXPECT_GT(curve.valueForProgress(0.3), 1.0) << "the overshoot, about 0.25 s in";
}

TEST(MotionTokens, theCardSweepSlidesInFromTheLeftWhileItFadesIn)
{
    QWidget board;
    board.resize(300, 200);
    auto *card = new QWidget(&board);
    // Placed before the sweep is made: x = 40 is the resting place from which the offsets below
    // are measured.
    card->setGeometry(40, 10, 100, 50);
    board.show();
    Tokens::CardSweep sweep(card);
    sweep.setProgress(0.5);
    EXPECT_EQ(card->pos(), QPoint(26, 10)) << "14 px left of its place";
    // The card owns this effect and drops it when progress reaches 1, so the pointer must not be
    // used after that step.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(card->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
    sweep.setProgress(0.0);
    // The full offset is 28 px: 40 - 28 = 12. Stepping back from 0.5 also shows that the position
    // follows from progress and does not add up over calls.
    EXPECT_EQ(card->pos(), QPoint(12, 10));
    sweep.setProgress(1.0);
    EXPECT_EQ(card->pos(), QPoint(40, 10));
    EXPECT_EQ(card->graphicsEffect(), nullptr);
}

TEST(MotionTokens, aCardSweepWhoseSpringPassesItsPlaceStillSettlesThere)
{
    QWidget board;
    board.resize(300, 200);
    auto *card = new QWidget(&board);
    card->setGeometry(40, 10, 100, 50);
    board.show();
    Tokens::CardSweep sweep(card);
    sweep.play(true);
    // Progress passes 1, falls back below it and then ends on 1, as a spring does. A sweep that
    // took the card's position during the overshoot as its resting place would finish away from x
    // = 40.
    sweep.setProgress(1.2);
    sweep.setProgress(0.95);
    sweep.setProgress(1.0);
    EXPECT_EQ(card->pos(), QPoint(40, 10)) << "the overshoot is not taken for its place";
}

} // namespace

} // namespace tokens_test
