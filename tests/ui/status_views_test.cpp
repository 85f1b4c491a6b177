/*
 * Checks the kit's small widgets for status, progress, empty, error and loading states by building
 * one, at times sizing or showing it, and reading back what it settled on. Most groups are tables:
 * a row holds the inputs and the expected results, one test body runs for each row, and the row's
 * name ends the test's name. Tests share no changing state, so they can run in any order. Layout
 * is read only after the widget has been shown and its events processed, and symbols are judged by
 * counting the coloured pixels of the drawn image.
 */
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace status_views_test {

namespace {

// The tone is kept as a pointer to the token, so the test can ask for that very token and not just
// for an equal colour.
struct SignalCase
{
    const char *name;
    PrivacySignal signal;
    QString text;
    const DynamicColor *tone;
};

class PrivacySignalTest : public testing::TestWithParam<SignalCase>
{
};

// Comparing addresses tells two tokens apart even if their colours happen to be the same. The view
// has to announce exactly the text of its signal.
TEST_P(PrivacySignalTest, textAndTone)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.signal.text(), c.text);
    EXPECT_EQ(&c.signal.tone(), c.tone);
    TWPrivacySignalView view(c.signal);
    EXPECT_EQ(view.accessibleName(), c.text);
}

// The tones follow how bad the news is: tertiary ink for ordinary states, warning for a failed
// refresh or an offline copy, danger when there is no copy to show. An empty synced label stays
// empty and gets no default text.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivacySignalTest,
    testing::Values(
        SignalCase {"synced", PrivacySignal::synced("Synced 2m ago"), "Synced 2m ago",
                    &Tokens::inkTertiary},
        SignalCase {"syncedEmpty", PrivacySignal::synced(""), "", &Tokens::inkTertiary},
        SignalCase {"refreshError", PrivacySignal::refreshError("Couldn't refresh"),
                    "Couldn't refresh", &Tokens::warning},
        SignalCase {"cloudWorkspace", PrivacySignal::cloudWorkspace(), "Cloud workspace",
                    &Tokens::inkTertiary},
        SignalCase {"cachedOnThisComputer", PrivacySignal::cachedOnThisMac(),
                    "Cached on this computer", &Tokens::inkTertiary},
        SignalCase {"cachingOff", PrivacySignal::cachingOff(), "Caching off", &Tokens::inkTertiary},
        SignalCase {"offlineCached", PrivacySignal::offlineCached(),
                    QStringLiteral("Offline \u2014 showing cached copy"), &Tokens::warning},
        SignalCase {"offlineNoCache", PrivacySignal::offlineNoCache(),
                    QStringLiteral("Offline \u2014 no cached copy"), &Tokens::danger}),
    [](const auto &info) { return std::string(info.param.name); });

// Two signals with the same label still differ if their cases differ, as synced and refreshError
// do with "a". Cases without a label are equal to themselves.
TEST(PrivacySignal, equalityComparesCaseAndLabel)
{
    EXPECT_EQ(PrivacySignal::synced("a"), PrivacySignal::synced("a"));
    EXPECT_NE(PrivacySignal::synced("a"), PrivacySignal::synced("b"));
    EXPECT_NE(PrivacySignal::synced("a"), PrivacySignal::refreshError("a"));
    EXPECT_EQ(PrivacySignal::cachingOff(), PrivacySignal::cachingOff());
}

struct ClampCase
{
    const char *name;
    double fraction;
    qreal expected;
};

class ProgressClampTest : public testing::TestWithParam<ClampCase>
{
};

// The fill is worked out from the bar's current width, so the resize comes first. A fraction of
// 0.25 on 200 pixels gives 50.
TEST_P(ProgressClampTest, fillOnA200WideBar)
{
    TWProgressBar bar(GetParam().fraction, Tokens::accent);
    bar.resize(200, 5);
    EXPECT_DOUBLE_EQ(bar.fillWidth(), GetParam().expected);
}

// Fractions outside 0 to 1 are held to the ends, so 1.7 fills 200 and not 340. NaN counts as full.
// Every ordering comparison with NaN is false, so the order of the operands in a clamp decides the
// outcome, and swapping them could turn this 200 into 0 or NaN.
INSTANTIATE_TEST_SUITE_P(Table, ProgressClampTest,
                         testing::Values(ClampCase {"negative", -0.5, 0}, ClampCase {"zero", 0, 0},
                                         ClampCase {"quarter", 0.25, 50}, ClampCase {"one", 1, 200},
                                         ClampCase {"overOne", 1.7, 200},
                                         ClampCase {"notANumber", std::nan(""), 200},
                                         ClampCase {"infinity", INFINITY, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

// The accessible name is the label followed by " status", so an empty label leaves the leading
// space. The width of 16 is what the pill takes with no text at all.
TEST(StatusPill, neutralUsesTertiaryAndLabelEndsWithStatus)
{
    EXPECT_EQ(&statusColor(TWStatus::Neutral), &Tokens::inkTertiary);
    EXPECT_EQ(&statusColor(TWStatus::Error), &Tokens::danger);
    TWStatusPill empty(QString(), TWStatus::Neutral);
    EXPECT_EQ(empty.accessibleName(), QStringLiteral(" status"));
    EXPECT_EQ(empty.sizeHint().width(), 16);
}

// A colour of the dot's own wins over its token until the token is set again; an invalid one, as
// an agent without a chosen colour has, draws the token.
TEST(Dot, ItsOwnColourOverTheTokenAndTheTokenForAnInvalidOne)
{
    TWDot dot(8, Tokens::success);
    EXPECT_EQ(dot.size(), QSize(8, 8));
    // The expected colour is resolved for the dot itself, so the check holds in whichever scheme
    // the test runs.
    EXPECT_EQ(dot.fill(), Tokens::success.resolve(&dot));
    dot.setFill(QColor(Qt::magenta));
    EXPECT_EQ(dot.fill(), QColor(Qt::magenta));
    dot.setFill(QColor());
    EXPECT_EQ(dot.fill(), Tokens::success.resolve(&dot));
    // Gives the dot its own colour once more, so that the token set next has something to
    // override.
    dot.setFill(QColor(Qt::magenta));
    dot.setFill(Tokens::danger);
    EXPECT_EQ(dot.fill(), Tokens::danger.resolve(&dot));
}

// Titles and actions vary separately, since a button needs both. The last three fields say whether
// the row and each button must exist.
struct EmptyCase
{
    const char *name;
    std::optional<QString> actionTitle;
    bool hasAction;
    std::optional<QString> secondaryTitle;
    bool hasSecondaryAction;
    bool row;
    bool primary;
    bool secondary;
};

class EmptyStateButtonsTest : public testing::TestWithParam<EmptyCase>
{
};

// A part that is not wanted must not be built at all, so its getter returns null. An action left
// unset is an empty function and counts as none.
TEST_P(EmptyStateButtonsTest, buttonsFollowTitlesAndActions)
{
    const auto &c = GetParam();
    TWEmptyState::Options o;
    o.systemImage = "tray";
    o.title = "Nothing here";
    o.message = "Yet.";
    o.actionTitle = c.actionTitle;
    if (c.hasAction)
        o.action = [] {};
    o.secondaryTitle = c.secondaryTitle;
    if (c.hasSecondaryAction)
        o.secondaryAction = [] {};
    TWEmptyState state(o);
    EXPECT_EQ(state.buttonRow() != nullptr, c.row);
    EXPECT_EQ(state.primaryButton() != nullptr, c.primary);
    EXPECT_EQ(state.secondaryButton() != nullptr, c.secondary);
}

// The row follows the titles alone, the buttons follow title and action together. "Go" without an
// action therefore gives a row with no button in it, and two actions without titles give no row.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyStateButtonsTest,
    testing::Values(EmptyCase {"noTitlesNoRow", {}, true, {}, true, false, false, false},
                    EmptyCase {
                        "titleWithoutActionEmptyRow", "Go", false, {}, false, true, false, false},
                    EmptyCase {"secondaryOnly", {}, false, "Later", true, true, false, true},
                    EmptyCase {"both", "Go", true, "Later", true, true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmptyState, actionIdentifierOnlyWhenGiven)
{
    TWEmptyState::Options o;
    o.systemImage = "tray";
    o.actionTitle = "Go";
    o.action = [] {};
    o.actionID = "empty.go";
    TWEmptyState withId(o);
    // The identifier becomes the button's object name, by which other code can find it; without
    // one the name stays empty.
    EXPECT_EQ(withId.primaryButton()->objectName(), QStringLiteral("empty.go"));
    o.actionID.reset();
    TWEmptyState withoutId(o);
    EXPECT_TRUE(withoutId.primaryButton()->objectName().isEmpty());
}

// All three texts hold markup. A QLabel left to its default guesses the format and would render
// such text, so a name or an error from elsewhere could change how the block looks.
TEST(EmptyState, everyTextIsPlain)
{
    TWEmptyState::Options o;
    o.title = "<b>agent</b>";
    o.message = "<i>error</i>";
    o.footnote = "<a href=x>x</a>";
    TWEmptyState state(o);
    const auto labels = state.findChildren<QLabel *>();
    // Keeps the loop below from passing over an empty list, and fails if a label is added that
    // this test does not know.
    ASSERT_EQ(labels.size(), 3);
    for (QLabel *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

struct EmptyWidthCase
{
    const char *name;
    int width;
    TWEmptyState::Size size;
};

class EmptyStateWrapTest : public testing::TestWithParam<EmptyWidthCase>
{
};

// The message and footnote wrap at the block's width and get every line's height; the block
// keeps its measure and stays centred.
TEST_P(EmptyStateWrapTest, wrappedTextGetsItsFullHeight)
{
    const auto &c = GetParam();
    TWEmptyState::Options o;
    o.systemImage = "tray";
    o.title = "No rooms yet";
    o.message = QStringLiteral("Start a room and your agents will gather here. ").repeated(6);
    o.actionTitle = "New room";
    o.action = [] {};
    o.footnote
        = QStringLiteral("The last refresh failed; the list may be out of date. ").repeated(4);
    o.size = c.size;
    TWEmptyState state(o);
    state.resize(c.width, 900);
    // Child layouts get their final sizes when the widget is shown and its events have run; before
    // that the heights read below would mean nothing.
    state.show();
    QCoreApplication::processEvents();

    const auto labels = state.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 3);
    for (QLabel *label : labels) {
        // The height a label needs is asked for at the width it really got. Anything less would
        // cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
    }
    // Relies on the labels coming in the order title, message, footnote. A label created before
    // the message would shift this index.
    const QLabel *message = labels.at(1);
    EXPECT_GT(message->height(), 2 * message->fontMetrics().lineSpacing()); // the case wraps
    const QWidget *block = message->parentWidget();
    // The block keeps 96 pixels of the width free and stops growing at a total of 760. A width of
    // 420 gives 324, and 1400 gives 664 where 1304 would otherwise fit. Both sizes share this
    // measure.
    EXPECT_EQ(block->width(), qMin(c.width - 96, 760 - 96));
    // One pixel of slack, because the centre of a rectangle is rounded to a whole pixel.
    EXPECT_LE(qAbs(block->geometry().center().x() - state.rect().center().x()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmptyStateWrapTest,
    testing::Values(EmptyWidthCase {"narrowEmbedded", 420, TWEmptyState::Size::Embedded},
                    EmptyWidthCase {"wideEmbedded", 1400, TWEmptyState::Size::Embedded},
                    EmptyWidthCase {"wideHero", 1400, TWEmptyState::Size::Hero}),
    [](const auto &info) { return std::string(info.param.name); });

// Opaque pixels of a symbol image, and which of two colours they are nearest to.
struct InkCount
{
    int primary = 0;
    int secondary = 0;
};

// Pixels with an alpha below 250 are skipped, as the soft edges of a stroke say little about its
// colour. The distance is the sum of the differences in red, green and blue: with red as primary
// and black as secondary, a pixel of (200, 0, 0) is 55 from the one and 200 from the other and
// counts as primary. A tie goes to secondary.
InkCount countInk(const QImage &image, const QColor &primary, const QColor &secondary)
{
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue());
    };
    InkCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250)
                continue;
            (distance(pixel, primary) < distance(pixel, secondary) ? count.primary
                                                                   : count.secondary)++;
        }
    }
    return count;
}

// Draws the same symbol at the same size in two weights, so a difference in the counts comes from
// the stroke alone. The colours are resolved for the light scheme by name, as there is no widget
// to take one from.
TEST(Symbols, theEmptyStateSymbolIsThinInTwoTones)
{
    const QColor primary = Tokens::accent.resolve(ColorScheme::Light);
    const QColor secondary = Tokens::inkTertiary.resolve(ColorScheme::Light);
    const QString name = QStringLiteral("exclamationmark.triangle");
    const QImage thin
        = kitSymbolPixmap(name, 128, primary, secondary, SymbolWeight::Thin).toImage();
    const QImage regular
        = kitSymbolPixmap(name, 128, primary, secondary, SymbolWeight::Regular).toImage();
    const InkCount thinInk = countInk(thin, primary, secondary);
    const InkCount regularInk = countInk(regular, primary, secondary);
    EXPECT_GT(thinInk.primary, 0) << "the mark";
    EXPECT_GT(thinInk.secondary, thinInk.primary) << "the triangle around it";
    // The thin outline must cover less than half the pixels of the regular one: with 1000 in
    // regular, 499 would pass and 500 would not.
    EXPECT_LT(thinInk.secondary * 2, regularInk.secondary) << "thin strokes";

    // A one-tone symbol draws wholly in the primary colour.
    const InkCount single = countInk(
        kitSymbolPixmap(QStringLiteral("trash"), 128, primary, secondary, SymbolWeight::Thin)
            .toImage(),
        primary, secondary);
    EXPECT_GT(single.primary, 0);
    // Strict, since a pixel equally far from both colours would be counted here.
    EXPECT_EQ(single.secondary, 0);
}

// Retry needs a title and an action. With either one missing there is no button at all, not a
// disabled one.
TEST(ErrorState, noRetryWithoutBoth)
{
    TWErrorState noTitle("t", "m", std::nullopt, [] {});
    EXPECT_EQ(noTitle.primaryButton(), nullptr);
    TWErrorState noAction("t", "m", QStringLiteral("Retry"), {});
    EXPECT_EQ(noAction.primaryButton(), nullptr);
    TWErrorState both("t", "m", QStringLiteral("Retry"), [] {});
    ASSERT_NE(both.primaryButton(), nullptr);
    EXPECT_EQ(both.primaryButton()->text(), QStringLiteral("Retry"));
}

// The label shown and the words spoken are separate expectations, because a loader without a
// visible label must still announce itself.
struct LoaderCase
{
    const char *name;
    TWLoader::Scale scale;
    std::optional<QString> label;
    bool labelShown;
    QString spoken;
};

class LoaderTest : public testing::TestWithParam<LoaderCase>
{
};

// When a label is shown without a text having been given, it reads "Loading", which is also the
// announcement.
TEST_P(LoaderTest, labelAndAnnouncement)
{
    const auto &c = GetParam();
    TWLoader loader(c.scale, c.label);
    EXPECT_EQ(loader.labelView() != nullptr, c.labelShown);
    if (loader.labelView()) {
        EXPECT_EQ(loader.labelView()->text(), c.label.value_or("Loading"));
    }
    EXPECT_EQ(loader.accessibleName(), c.spoken);
}

// Only the pane falls back to a visible "Loading"; a bare inline loader shows no label but has the
// same accessible name.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderTest,
    testing::Values(
        LoaderCase {"inlineBare", TWLoader::Scale::Inline, {}, false, "Loading"},
        LoaderCase {"inlineLabelled", TWLoader::Scale::Inline, "Signing in", true, "Signing in"},
        LoaderCase {"paneBare", TWLoader::Scale::Pane, {}, true, "Loading"},
        LoaderCase {"paneLabelled", TWLoader::Scale::Pane, "Fetching", true, "Fetching"}),
    [](const auto &info) { return std::string(info.param.name); });

// The property is set on the host alone, before its children are made and shown, so the loader and
// the dot have to pick it up from their parent. At rest means a lift of 0 for indexes 0 to 2 of
// the loader and a pulse of 0 for the working dot.
TEST(Motion, reduceMotionKeepsLoaderAndDotAtRest)
{
    QWidget host;
    host.setProperty("reduceMotion", true);
    auto *loader = new TWLoader(TWLoader::Scale::Pane, std::nullopt, std::nullopt, &host);
    auto *dot = new TWWorkingDot(&host);
    host.show();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loader->dotLift(i), 0);
    EXPECT_EQ(dot->pulse(), 0);
}

} // namespace

} // namespace status_views_test
