// How the kit's buttons and text fields read as drawn, in both schemes, by the figures WCAG gives:
// each button style's label against the fill it is drawn on (4.5:1; a white label on a filled
// button 3:1, as on the kit's accent), over every tint the screens give them, and each kind of
// text field's edge against the field and the window around it (3:1).
#include "ui/kit/controls.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/settings/settings_primitives.h"

#include "contrast.h"
#include "task_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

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
    // What its label must reach: 4.5, or 3 for a white label on a fill.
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
     3},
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
    {"SettingsProminent",
     [](QWidget *parent, const DynamicColor &tint, ColorScheme) {
         return settingsTinted(parent, tint, true);
     },
     3},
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

} // namespace kit_style_test
