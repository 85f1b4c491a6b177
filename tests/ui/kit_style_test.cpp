// How the kit's buttons, texts and text fields read as drawn, in both schemes, by the figures WCAG
// gives: each button style's label against the fill it is drawn on (4.5:1, a filled button's
// white label too), over every tint the screens give them; each of the kit's text inks on each
// ground the kit lays (4.5:1); and each kind of text field's edge against the field and the window
// around it (3:1); and the texts screens draw on a fill or tint of their own (4.5:1), each made in
// the other scheme and drawn after the switch.
#include "installers/sources/sources_view_model.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/onboarding/onboarding_controls.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/settings/settings_primitives.h"
#include "ui/sources/sources_view.h"

#include "contrast.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "screenshots.h"
#include "task_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace kit_style_test {

using TestSupport::contrast;

namespace {

struct Scheme
{
    const char *name;
    ColorScheme scheme;
};

const Scheme schemes[] = {{"Light", ColorScheme::Light}, {"Dark", ColorScheme::Dark}};

struct Tint
{
    const char *name;
    const DynamicColor *color;
};

// The tints screens give the kit's buttons.
const Tint tints[] = {{"Accent", &Tokens::accent},   {"Danger", &Tokens::danger},
                      {"Warning", &Tokens::warning}, {"Success", &Tokens::success},
                      {"Info", &Tokens::info},       {"Violet", &Tokens::violet},
                      {"Ink", &Tokens::ink},         {"InkTertiary", &Tokens::inkTertiary}};

struct ButtonStyle
{
    const char *name;
    // The button in `parent`, in the tint.
    std::function<QPushButton *(QWidget *parent, const DynamicColor &tint, ColorScheme)> make;
    // What its label must reach.
    double figure;
};

QPushButton *styled(QWidget *parent, KitButtonLook look, const DynamicColor &tint,
                    ColorScheme scheme)
{
    auto *button = new QPushButton(QStringLiteral("Answer a few questions"), parent);
    button->setStyleSheet(kitButtonStyle(look, tint, scheme));
    return button;
}

QPushButton *settingsTinted(QWidget *parent, const DynamicColor &tint, bool prominent)
{
    auto *button = new QPushButton(QStringLiteral("Answer a few questions"), parent);
    tintSettingsButton(button, tint, prominent);
    return button;
}

const ButtonStyle buttonStyles[] = {
    {"KitFilled",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme scheme) {
         return styled(parent, KitButtonLook::Filled, tint, scheme);
     },
     4.5},
    {"KitBordered",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme scheme) {
         return styled(parent, KitButtonLook::Bordered, tint, scheme);
     },
     4.5},
    {"KitBorderless",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme scheme) {
         return styled(parent, KitButtonLook::Borderless, tint, scheme);
     },
     4.5},
    // The onboarding pages' own filled button ("Set up your agents", "Allow all remaining").
    {"OnboardingAccent",
     [](QWidget *parent, const DynamicColor &, ColorScheme) {
         return makeAccentButton(QStringLiteral("Set up your agents"), parent);
     },
     4.5},
    {"SettingsProminent",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme) {
         return settingsTinted(parent, tint, true);
     },
     4.5},
    {"SettingsTinted",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme) {
         return settingsTinted(parent, tint, false);
     },
     4.5},
    {"SettingsFlat",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme) {
         auto *button = new QPushButton(QStringLiteral("Not now"), parent);
         button->setFlat(true);
         tintSettingsButton(button, tint, false);
         return button;
     },
     4.5},
};

void PrintTo(const ButtonStyle &row, std::ostream *out)
{
    *out << row.name;
}
void PrintTo(const Tint &row, std::ostream *out)
{
    *out << row.name;
}
void PrintTo(const Scheme &row, std::ostream *out)
{
    *out << row.name;
}

// A window in the scheme, of its canvas colour.
class SchemedWindow
{
public:
    explicit SchemedWindow(ColorScheme scheme)
    {
        theme.setSchemeOverride(scheme);
        window.setAutoFillBackground(true);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
    }
    ~SchemedWindow() { theme.setSchemeOverride(std::nullopt); }

    QImage shown()
    {
        window.resize(360, 200);
        window.show();
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
        return window.grab().toImage();
    }

    Theme theme {*qApp};
    QWidget window;
    QVBoxLayout *column;
};

class ButtonLabels : public testing::TestWithParam<std::tuple<ButtonStyle, Tint, Scheme>>
{
};

} // namespace

// The label as the button draws it (its palette's button text, where the style sheet or the tint
// puts it) against every pixel of the fill down the button's side, as the style paints it.
TEST_P(ButtonLabels, ReadAgainstTheirFill)
{
    const auto &[style, tint, scheme] = GetParam();
    SchemedWindow shown(scheme.scheme);
    QPushButton *button = style.make(&shown.window, *tint.color, scheme.scheme);
    // Its label at rest: no focus or default look over the fill.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    shown.column->addWidget(button, 0, Qt::AlignLeft);
    shown.column->addStretch();
    const QImage picture = shown.shown();
    const QColor label = button->palette().color(QPalette::ButtonText);
    // Down the side, clear of the label and of the rounded corners.
    const QPoint at = button->mapTo(&shown.window, QPoint(3, 0));
    double worst = 21;
    QColor worstFill;
    for (int y = button->height() / 4; y < button->height() * 3 / 4; ++y) {
        const QColor fill = picture.pixelColor(at.x(), at.y() + y);
        if (contrast(label, fill) < worst) {
            worst = contrast(label, fill);
            worstFill = fill;
        }
    }
    EXPECT_GE(worst, style.figure)
        << label.name().toStdString() << " on " << worstFill.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kit, ButtonLabels,
                         testing::Combine(testing::ValuesIn(buttonStyles), testing::ValuesIn(tints),
                                          testing::ValuesIn(schemes)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + std::get<1>(info.param).name + std::get<2>(info.param).name;
                         });

namespace {

struct Ink
{
    const char *name;
    const DynamicColor *color;
};

// The inks the kit draws text in, and the grounds it lays under them.
const Ink textInks[] = {{"Ink", &Tokens::ink},
                        {"InkSecondary", &Tokens::inkSecondary},
                        {"InkTertiary", &Tokens::inkTertiary},
                        {"InkFaint", &Tokens::inkFaint}};
const Ink grounds[] = {{"Canvas", &Tokens::canvas},
                       {"Surface", &Tokens::surface},
                       {"Card", &Tokens::card},
                       {"CardRaised", &Tokens::cardRaised}};

void PrintTo(const Ink &row, std::ostream *out)
{
    *out << row.name;
}

class TextInks : public testing::TestWithParam<std::tuple<Ink, Ink, Scheme>>
{
};

} // namespace

// A kit label in each text ink on each ground, as drawn: its most distinct pixel (a glyph's fully
// covered one) stands 4.5:1 from the ground.
TEST_P(TextInks, ReadOnEveryGround)
{
    const auto &[ink, ground, scheme] = GetParam();
    SchemedWindow shown(scheme.scheme);
    auto *holder = new QWidget(&shown.window);
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    palette.setColor(QPalette::Window, ground.color->resolve(scheme.scheme));
    holder->setPalette(palette);
    auto *line = new QVBoxLayout(holder);
    auto *label = new TWText(QStringLiteral("Last synced just now"), Tokens::typeCaption,
                             *ink.color, holder);
    line->addWidget(label);
    shown.column->addWidget(holder);
    shown.column->addStretch();
    const QImage picture = shown.shown();
    const QColor behind = ground.color->resolve(scheme.scheme);
    const QRect area(label->mapTo(&shown.window, QPoint()), label->size());
    EXPECT_GE(TestSupport::legibility(picture, area, behind), 4.5)
        << ink.color->resolve(scheme.scheme).name().toStdString() << " on "
        << behind.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kit, TextInks,
                         testing::Combine(testing::ValuesIn(textInks), testing::ValuesIn(grounds),
                                          testing::ValuesIn(schemes)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "On"
                                 + std::get<1>(info.param).name + std::get<2>(info.param).name;
                         });

namespace {

struct FieldKind
{
    const char *name;
    std::function<QWidget *(QWidget *parent)> make;
};

void PrintTo(const FieldKind &row, std::ostream *out)
{
    *out << row.name;
}

const FieldKind fieldKinds[] = {
    {"LineEdit", [](QWidget *parent) { return static_cast<QWidget *>(new QLineEdit(parent)); }},
    {"TextArea",
     [](QWidget *parent) { return static_cast<QWidget *>(new QPlainTextEdit(parent)); }},
    {"RichTextArea", [](QWidget *parent) { return static_cast<QWidget *>(new QTextEdit(parent)); }},
};

class FieldEdges : public testing::TestWithParam<std::tuple<FieldKind, Scheme>>
{
};

} // namespace

// An empty field's edge, its most distinct pixel across the left side at mid-height, against the
// field inside it and the window outside it.
TEST_P(FieldEdges, StandOutFromTheFieldAndTheWindow)
{
    const auto &[kind, scheme] = GetParam();
    SchemedWindow shown(scheme.scheme);
    QWidget *field = kind.make(&shown.window);
    field->setFixedSize(200, 40);
    // At rest: the focused edge is the accent, and the focus ring stands outside it.
    field->setFocusPolicy(Qt::NoFocus);
    shown.column->addWidget(field, 0, Qt::AlignLeft);
    shown.column->addStretch();
    const QImage picture = shown.shown();
    const QPoint origin = field->mapTo(&shown.window, QPoint(0, field->height() / 2));
    const QColor outside = picture.pixelColor(origin - QPoint(6, 0));
    const QColor inside = picture.pixelColor(origin + QPoint(8, 0));
    QColor edge = inside;
    for (int x = 0; x < 2; ++x) {
        const QColor pixel = picture.pixelColor(origin + QPoint(x, 0));
        if (contrast(pixel, inside) > contrast(edge, inside))
            edge = pixel;
    }
    EXPECT_GE(contrast(edge, inside), 3)
        << edge.name().toStdString() << " by " << inside.name().toStdString();
    EXPECT_GE(contrast(edge, outside), 3)
        << edge.name().toStdString() << " by " << outside.name().toStdString();
}

class CheckBoxEdges : public testing::TestWithParam<Scheme>
{
};

// An unchecked box's edge, its most distinct pixel across the box's left side at mid-height,
// against the window around it and the box's own fill (3:1: in the dark it was about 1.2:1).
TEST_P(CheckBoxEdges, StandOutFromTheWindowAndTheirFill)
{
    SchemedWindow shown(GetParam().scheme);
    auto *box = new QCheckBox(QStringLiteral("Let visitors save data"), &shown.window);
    box->setFocusPolicy(Qt::NoFocus);
    shown.column->addWidget(box, 0, Qt::AlignLeft);
    shown.column->addStretch();
    const QImage picture = shown.shown();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator
        = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QPoint origin
        = box->mapTo(&shown.window, indicator.topLeft()) + QPoint(0, indicator.height() / 2);
    const QColor outside = picture.pixelColor(origin - QPoint(4, 0));
    const QColor inside = picture.pixelColor(origin + QPoint(indicator.width() / 2, 0));
    QColor edge = outside;
    for (int x = 0; x < 3; ++x) {
        const QColor pixel = picture.pixelColor(origin + QPoint(x, 0));
        if (contrast(pixel, outside) > contrast(edge, outside))
            edge = pixel;
    }
    EXPECT_GE(contrast(edge, outside), 3)
        << edge.name().toStdString() << " by " << outside.name().toStdString();
    EXPECT_GE(contrast(edge, inside), 3)
        << edge.name().toStdString() << " by " << inside.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kit, CheckBoxEdges, testing::ValuesIn(schemes),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Kit, FieldEdges, testing::Combine(testing::ValuesIn(fieldKinds), testing::ValuesIn(schemes)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

namespace {

class NoTeams final : public PersonaReading
{
public:
    QList<DeployedTeam> deployedTeams() const override { return {}; }
    QList<AgentRecipe> allRecipes() const override { return {}; }
};

// A text a screen draws on a ground of its own: where its glyphs are and a pixel of the ground
// beside them, in the shown window's coordinates.
struct DrawnText
{
    QRect area;
    QPoint ground;
};

// A window of a screen, shown, and the text in it.
struct ScreenText
{
    const char *name;
    std::function<DrawnText(QWidget *&shown, std::vector<std::shared_ptr<void>> &keep)> show;
};

void PrintTo(const ScreenText &row, std::ostream *out)
{
    *out << row.name;
}

QWidget *newRoomWizardOnItsTeamStep(std::vector<std::shared_ptr<void>> &keep)
{
    auto clock = std::make_shared<TestSupport::ManualClock>();
    auto parts = std::make_shared<TestSupport::QuietRosterParts>(*clock);
    auto roster = std::make_shared<WorkspaceRosterStore>(*clock, *clock, parts->collaborators());
    auto teams = std::make_shared<NoTeams>();
    auto wizard = std::make_shared<NewRoomWizard>(
        [](const WorkPackageDraft &, const NewRoomTeamChoice &) {}, *teams, *roster);
    // The wizard goes first, the parts it reads after it.
    keep.insert(keep.end(), {wizard, teams, roster, parts, clock});
    wizard->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    auto *name
        = qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name));
    auto *objective = qobject_cast<QPlainTextEdit *>(
        wizard->form()->field(CreateWorkPackageForm::Field::Objective));
    QTest::keyClicks(name, QStringLiteral("Launch"));
    QTest::keyClicks(objective, QStringLiteral("Ship the first release"));
    QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    return wizard.get();
}

const ScreenText screenTexts[] = {
    // The wizard's "Create room": its label on its fill.
    {"NewRoomCreate",
     [](QWidget *&shown, std::vector<std::shared_ptr<void>> &keep) {
         auto *wizard = static_cast<NewRoomWizard *>(newRoomWizardOnItsTeamStep(keep));
         shown = wizard;
         QPushButton *create = wizard->createButton();
         create->setFocusPolicy(Qt::NoFocus);
         const auto *label = create->findChild<TWText *>();
         return DrawnText {QRect(label->mapTo(wizard, QPoint()), label->size()),
                           create->mapTo(wizard, QPoint(3, create->height() / 2))};
     }},
    // The current step's digit on its disc, at the step strip's right end.
    {"NewRoomStepDigit",
     [](QWidget *&shown, std::vector<std::shared_ptr<void>> &keep) {
         QWidget *wizard = newRoomWizardOnItsTeamStep(keep);
         shown = wizard;
         auto *strip = wizard->findChild<QWidget *>(QStringLiteral("room.wizard.steps"));
         const QImage picture = strip->grab().toImage();
         // The disc's widest plain run, above the digit: the first long run of one colour
         // from the right that is not the ground.
         const int y = strip->height() / 2 - 6;
         const QColor around = picture.pixelColor(strip->width() / 2, 1);
         int right = strip->width() - 1;
         int run = 0;
         for (int x = strip->width() - 1; x > 0 && run < 10; --x) {
             const QColor pixel = picture.pixelColor(x, y);
             if (pixel != around && pixel == picture.pixelColor(x + 1, y)) {
                 if (run == 0)
                     right = x + 1;
                 ++run;
             } else {
                 run = 0;
             }
         }
         const QPoint disc = strip->mapTo(wizard, QPoint(right - 8, strip->height() / 2));
         return DrawnText {QRect(disc - QPoint(5, 5), QSize(10, 10)),
                           strip->mapTo(wizard, QPoint(right - 1, y))};
     }},
    // The Connect sheet's amber word that this is a development build.
    {"ConnectDevelopmentBuild",
     [](QWidget *&shown, std::vector<std::shared_ptr<void>> &keep) {
         SourcesViewModel::PendingPlan pending;
         pending.kind = SourcesViewModel::PendingPlan::Kind::Connect;
         pending.plan.changes.append(ConfigChange {QStringLiteral("/home/ada/.claude.json"),
                                                   std::nullopt, QStringLiteral("{}"),
                                                   QStringLiteral("Add the workspace's tools")});
         auto sheet = std::make_shared<SourceApprovalSheet>(pending, true, nullptr);
         keep.push_back(sheet);
         sheet->show();
         EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
         shown = sheet.get();
         const auto *warning = sheet->findChild<QWidget *>(QStringLiteral("sources.devWarning"));
         const QPoint at = warning->mapTo(sheet.get(), QPoint());
         return DrawnText {QRect(at, warning->size()), at + QPoint(0, -4)};
     }},
};

class ScreenTexts : public testing::TestWithParam<std::tuple<ScreenText, Scheme>>
{
};

} // namespace

// Each text read on its own ground as drawn, in each scheme: made in the other one and drawn
// after the switch, so the colours it takes from the scheme follow it.
TEST_P(ScreenTexts, ReadOnTheirGroundAfterASwitch)
{
    const auto &[row, scheme] = GetParam();
    Theme theme(*qApp);
    theme.setSchemeOverride(scheme.scheme == ColorScheme::Light ? ColorScheme::Dark
                                                                : ColorScheme::Light);
    std::vector<std::shared_ptr<void>> keep;
    QWidget *shown = nullptr;
    const DrawnText drawn = row.show(shown, keep);
    ASSERT_TRUE(shown);
    theme.setSchemeOverride(scheme.scheme);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    const QPixmap grabbed = shown->grab();
    TestSupport::saveShot(grabbed,
                          QStringLiteral("screen-text-%1-%2")
                              .arg(QLatin1String(row.name), QLatin1String(scheme.name))
                              .toLower());
    const QImage picture = grabbed.toImage();
    const QColor ground = picture.pixelColor(drawn.ground);
    EXPECT_GE(TestSupport::legibility(picture, drawn.area, ground), 4.5)
        << "on " << ground.name().toStdString();
    keep.clear();
    theme.setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTexts,
                         testing::Combine(testing::ValuesIn(screenTexts),
                                          testing::ValuesIn(schemes)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + std::get<1>(info.param).name;
                         });

} // namespace kit_style_test
