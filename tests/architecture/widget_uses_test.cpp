// No widget starts a drag or a menu of its own: each goes through the row lifetime, which holds
// the row it belongs to while it runs, so a refresh that drops the row meanwhile cannot delete it
// under the drag's or the menu's own event loop. The scan lists every call that does not.
#include "test_environment.h"
#include "widget_uses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace widget_uses_test {

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

std::string describe(const QList<UnheldUse> &found)
{
    std::string text;
    for (const UnheldUse &use : found)
        text += QStringLiteral("src/ui/%1:%2: %3\n")
                    .arg(use.file)
                    .arg(use.line)
                    .arg(use.call)
                    .toStdString();
    return text;
}

} // namespace

TEST(WidgetUses, EveryDragAndMenuOfTheScreensGoesThroughTheRowLifetime)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    const auto found
        = unheldUses(source + QStringLiteral("/src/ui"), {QStringLiteral("kit/row_lifetime.cpp")});
    EXPECT_TRUE(found.isEmpty()) << describe(found);
}

struct PlantedCase
{
    const char *name;
    QByteArray code;
    bool found;
};

void PrintTo(const PlantedCase &row, std::ostream *out)
{
    *out << row.name;
}

class PlantedUse : public testing::TestWithParam<PlantedCase>
{
};

TEST_P(PlantedUse, IsFoundOnlyWhenAWidgetStartsItItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("screen/row.cpp")),
              "void Row::use()\n{\n    " + GetParam().code + "\n}\n");
    writeFile(dir.filePath(QStringLiteral("kit/row_lifetime.cpp")), "menu.exec(at);\n");
    const auto found = unheldUses(dir.path(), {QStringLiteral("kit/row_lifetime.cpp")});
    ASSERT_EQ(found.size(), GetParam().found ? 1 : 0) << describe(found);
    if (GetParam().found) {
        EXPECT_EQ(found.front().file, QStringLiteral("screen/row.cpp"));
        EXPECT_EQ(found.front().line, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PlantedUse,
    testing::Values(
        PlantedCase {"MenuPopup", "m_menu->popup(mapToGlobal(QPoint()));", true},
        PlantedCase {"MadeMenuPopup", "makeContextMenu()->popup(event->globalPos());", true},
        PlantedCase {"AnyPopupWithAPlace", "options->popup(at);", true},
        PlantedCase {"MenuExec", "menu.exec(event->globalPos());", true},
        PlantedCase {"DragExec", "drag->exec(Qt::MoveAction);", true},
        PlantedCase {"ThroughTheRowLifetime", "RowLifetime::popupMenu(menu, at, this);", false},
        PlantedCase {"ADialogsExec", "alert.exec();", false},
        PlantedCase {"ACompletersView", "completer->popup()->hide();", false},
        PlantedCase {"InAComment", "// menu->popup(at);", false},
        PlantedCase {"InAString", "log(\"menu.exec(at)\");", false}),
    [](const testing::TestParamInfo<PlantedCase> &info) { return std::string(info.param.name); });

} // namespace widget_uses_test
