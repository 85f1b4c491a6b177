// The team page's buttons read as the kit's do: on each look the page draws ("Deploy", "Use team",
// the side column's and its destructive one), at rest and hovered, in both schemes, the label's
// most distinct pixel stands 4.5:1 from the fill beside it, measured on the button as drawn.
#include "ui/kit/theme.h"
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
    const QList<TeamPageButton::Look> looks = TeamPageButton::looks();
    for (const bool hovered : {false, true})
        for (qsizetype index = 0; index < looks.size(); ++index) {
            // Drawn large, so its glyphs have pixels they cover whole; the colours are the look's.
            TeamPageButton::Look look = looks.at(index);
            look.fontSize = 40;
            TeamPageButton button(QStringLiteral("Deploy"), QString(), look);
            button.resize(320, 72);
            button.show();
            TestSupport::processEventsFor(std::chrono::milliseconds(20));
            button.setAttribute(Qt::WA_UnderMouse, hovered);
            const QImage picture = button.grab().toImage();
            // Beside the label, clear of the edge and of the rounded corners.
            const QColor fill = picture.pixelColor(6, button.height() / 2);
            double best = 1;
            QColor label;
            for (int y = 8; y < picture.height() - 8; ++y)
                for (int x = 8; x < picture.width() - 8; ++x)
                    if (contrast(picture.pixelColor(x, y), fill) > best) {
                        best = contrast(picture.pixelColor(x, y), fill);
                        label = picture.pixelColor(x, y);
                    }
            EXPECT_GE(best, 4.5) << "look " << index << (hovered ? " hovered: " : ": ")
                                 << label.name().toStdString() << " on "
                                 << fill.name().toStdString();
        }
    theme.setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FilledTeamButtons, testing::ValuesIn(schemes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace team_page_button_test
