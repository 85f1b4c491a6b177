// Every text that sends the person to a place of the window names it as the window does: the
// team destination is "Teams" in the sidebar, so no text sends the person to a "Recruit" the
// window has none of. The texts come from where the program keeps them, one row each; a scan of
// the sources finds every literal that names the old place and fails on it.
#include "source_literals.h"
#include "test_environment.h"
#include "ui/kit/app_destination.h"
#include "ui/rooms/lobby/models/rooms_shell_controller.h"
#include "ui/rooms/setup/room_setup_rows.h"
#include "ui/rooms/setup/room_team_picker.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace place_names_test {

namespace {

struct PlaceText
{
    const char *name;
    std::function<QString()> text;
};

void PrintTo(const PlaceText &row, std::ostream *out)
{
    *out << row.name;
}

const QList<PlaceText> &teamPlaceTexts()
{
    static const QList<PlaceText> rows {
        {"NewRoomBuildsATeam", [] { return RoomBuildTeamRow::subtitle(); }},
        {"PickerBuildsATeam", [] { return RoomTeamPicker::buildTeamTitle(); }},
        {"PickerWithoutTeams", [] { return RoomTeamPicker::noTeamsHint(); }},
        {"ATeamWithoutCrew", [] { return RoomsShellController::noCrewText; }},
    };
    return rows;
}

class TeamPlaceText : public testing::TestWithParam<PlaceText>
{
};

TEST_P(TeamPlaceText, NamesTheTeamsPlaceAsTheSidebarDoes)
{
    const QString text = GetParam().text();
    EXPECT_TRUE(text.contains(QStringLiteral(" ") + placeName(AppDestination::Team)))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Recruit")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, TeamPlaceText, testing::ValuesIn(teamPlaceTexts()),
                         [](const testing::TestParamInfo<PlaceText> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

TEST(PlaceNames, TheSidebarNamesTheTeamDestinationTeams)
{
    EXPECT_EQ(placeName(AppDestination::Team), "Teams");
    EXPECT_EQ(placeName(AppDestination::Journal), title(AppDestination::Journal));
}

TEST(PlaceNames, NoTextOfTheSourcesSendsThePersonToRecruit)
{
    static const QRegularExpression recruit(QStringLiteral("\\bRecruit\\b"));
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src"));
    int scanned = 0;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (const TestSupport::Literal &literal :
             TestSupport::stringLiterals(QString::fromUtf8(file.readAll())))
            EXPECT_FALSE(recruit.match(literal.text).hasMatch())
                << QDir(root).relativeFilePath(path).toStdString() << ":" << literal.line << ": "
                << literal.text.toStdString();
    }
    EXPECT_GT(scanned, 100);
}

} // namespace place_names_test
