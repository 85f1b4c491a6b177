// Rows retired while they are in use, one row per use a row can have, on a real X display (only
// a window system runs a drag's own event loop): the row leaves its list and sight at once, stays
// alive while its use runs, and is deleted from the event loop once it ended.
#include "ui/kit/row_lifetime.h"

#include "task_runner.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace row_lifetime_test {

using namespace std::chrono_literals;

namespace {

enum class Use { Nothing, Drag, MenuExec, MenuPopup, ButtonMenu, EditorKey };

struct UseCase
{
    const char *name;
    Use use;
};

void PrintTo(const UseCase &row, std::ostream *out)
{
    *out << row.name;
}

// A row of a list: its drag, its menus and its editor go through the row lifetime's calls, as the
// views' rows do.
class ListRow final : public QWidget
{
public:
    ListRow()
    {
        auto *line = new QVBoxLayout(this);
        editor = new QLineEdit(this);
        line->addWidget(editor);
        menu = new QMenu(this);
        chosen = menu->addAction(QStringLiteral("Open"));
        setMinimumSize(200, 60);
    }

    void startDrag()
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(QStringLiteral("row"));
        drag->setMimeData(data);
        RowLifetime::runDrag(*drag, Qt::MoveAction);
        // Still this row once the drag's loop returned.
        afterUse = objectName();
    }

    void execMenu()
    {
        RowLifetime::runMenu(*menu, mapToGlobal(QPoint(10, 10)), this);
        afterUse = objectName();
    }

    QLineEdit *editor;
    QMenu *menu;
    QAction *chosen;
    QString afterUse;
};

class RowLifetimeTest : public testing::TestWithParam<UseCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window.resize(400, 300);
        list = new QVBoxLayout(&window);
        row = new ListRow;
        row->setObjectName(QStringLiteral("row"));
        list->addWidget(row);
        list->addWidget(target = new QWidget);
        target->setMinimumSize(200, 100);
        target->setAcceptDrops(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The row retired as a refresh retires it, and what is true of it right after.
    void retireNow()
    {
        RowLifetime::retire(guard);
        retiredHidden = guard && guard->isHidden();
        retiredOutOfList = list->indexOf(guard.data()) < 0;
        aliveWhileInUse = !guard.isNull();
    }

    QWidget window;
    QVBoxLayout *list = nullptr;
    ListRow *row = nullptr;
    QWidget *target = nullptr;
    QPointer<ListRow> guard;
    bool retiredHidden = false;
    bool retiredOutOfList = false;
    bool aliveWhileInUse = false;
    int triggered = 0;
};

} // namespace

TEST_P(RowLifetimeTest, ARowRetiredInUseGoesOnceTheUseEnds)
{
    guard = row;
    QObject::connect(row->chosen, &QAction::triggered, &window, [this] { ++triggered; });
    switch (GetParam().use) {
    case Use::Nothing:
        retireNow();
        break;
    case Use::Drag:
        // Inside the drag's own loop: retired, then dropped.
        QTimer::singleShot(50, &window, [this] {
            retireNow();
            TestSupport::processEventsFor(30ms);
            aliveWhileInUse = aliveWhileInUse && !guard.isNull();
            QTest::mouseMove(target, target->rect().center());
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
        });
        row->startDrag();
        break;
    case Use::MenuExec:
        QTimer::singleShot(50, &window, [this] {
            retireNow();
            TestSupport::processEventsFor(30ms);
            aliveWhileInUse = aliveWhileInUse && !guard.isNull();
            QMenu *menu = guard->menu;
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(guard->chosen).center());
        });
        row->execMenu();
        break;
    case Use::MenuPopup:
    case Use::ButtonMenu: {
        QMenu *menu = row->menu;
        if (GetParam().use == Use::MenuPopup) {
            RowLifetime::popupMenu(menu, row->mapToGlobal(QPoint(10, 10)), row);
        } else {
            RowLifetime::holdWhileShown(menu, row);
            menu->popup(row->mapToGlobal(QPoint(10, 10)));
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        retireNow();
        TestSupport::processEventsFor(30ms);
        aliveWhileInUse = aliveWhileInUse && !guard.isNull() && menu->isVisible();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(row->chosen).center());
        break;
    }
    case Use::EditorKey:
        // The editor's own Return refreshes the list, which drops the row under the key press.
        QObject::connect(row->editor, &QLineEdit::returnPressed, &window, [this] { retireNow(); });
        row->editor->setFocus();
        QTest::keyClick(row->editor, Qt::Key_Return);
        break;
    }

    EXPECT_TRUE(retiredHidden);
    EXPECT_TRUE(retiredOutOfList);
    EXPECT_TRUE(aliveWhileInUse);
    if (GetParam().use == Use::Drag || GetParam().use == Use::MenuExec)
        EXPECT_EQ(guard ? guard->afterUse : QStringLiteral("row"), QStringLiteral("row"));
    if (GetParam().use == Use::MenuExec || GetParam().use == Use::MenuPopup
        || GetParam().use == Use::ButtonMenu)
        EXPECT_EQ(triggered, 1) << "the choice made in its menu acted";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return guard.isNull(); })) << "deleted once unused";
}

INSTANTIATE_TEST_SUITE_P(
    Uses, RowLifetimeTest,
    testing::Values(UseCase {"NotInUse", Use::Nothing}, UseCase {"Drag", Use::Drag},
                    UseCase {"MenuExec", Use::MenuExec}, UseCase {"MenuPopup", Use::MenuPopup},
                    UseCase {"ButtonMenu", Use::ButtonMenu},
                    UseCase {"EditorReturn", Use::EditorKey}),
    [](const testing::TestParamInfo<UseCase> &info) { return std::string(info.param.name); });

// A list retired whole while a row of it is in use waits for that row's use.
TEST(RowLifetimeNesting, AListRetiredWhileOneOfItsRowsIsInUseWaitsForIt)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *list = new QWidget;
    column->addWidget(list);
    auto *row = new QWidget(list);
    QPointer<QWidget> listGuard = list;
    {
        const RowLifetime::Use use(row);
        RowLifetime::retire(list);
        TestSupport::processEventsFor(30ms);
        EXPECT_FALSE(listGuard.isNull());
        EXPECT_TRUE(RowLifetime::inUse(list));
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return listGuard.isNull(); }));
}

} // namespace row_lifetime_test
