// The team page's filled buttons ("Deploy", "Use team") read as the kit's do: their label stands
// 4.5:1 from the fill it is drawn on, in both schemes, measured on the button as drawn.
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/teams/page/team_header_panel.h"

#include "contrast.h"
#include "task_runner.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace team_page_button_test {

namespace {

using TestSupport::contrast;

struct Scheme
{
    const char *name;
    ColorScheme scheme;
};

const Scheme schemes[] = {{"Light", ColorScheme::Light}, {"Dark", ColorScheme::Dark}};

class FilledTeamButtons : public testing::TestWithParam<Scheme>
{
};

} // namespace

TEST_P(FilledTeamButtons, ReadAgainstTheirFill)
{
    Theme theme {*qApp};
    theme.setSchemeOverride(GetParam().scheme);
    TeamPageButton::Look look;
    look.foreground = &Tokens::inkOnDark;
    look.fill = &Tokens::accent;
    TeamPageButton button(QStringLiteral("Deploy"), QStringLiteral("paperplane.fill"), look);
    button.resize(220, 36);
    button.show();
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    const QImage picture = button.grab().toImage();
    // Down the side, clear of the label and of the rounded corners.
    const QColor fill = picture.pixelColor(14, button.height() / 2);
    const QColor label = Tokens::inkOnDark.resolve(GetParam().scheme);
    EXPECT_GE(contrast(label, fill), 4.5)
        << label.name().toStdString() << " on " << fill.name().toStdString();
    theme.setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FilledTeamButtons, testing::ValuesIn(schemes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace team_page_button_test
