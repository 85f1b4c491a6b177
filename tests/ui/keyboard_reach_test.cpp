// Where the keyboard acts across windows, driven by real key events: Return clicks the row or
// button that has the focus (once, a dialog's push button by its own rule), never a check box;
// the focus goes back to where it was when a sheet closes; and a window under a sheet, activated,
// hands the keyboard back to the sheet.
#include "task_runner.h"
#include "ui/kit/keyboard_reach.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace keyboard_reach_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

struct FocusedControl
{
    const char *name;
    std::function<QAbstractButton *(QWidget *parent)> make;
    // Clicks Return gives it.
    int clicks;
};

// A row drawn by its owner, as the sidebar's and the lists' rows are.
class PaintedRow final : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override { }
};

const FocusedControl focusedControls[] = {
    {"PaintedRow", [](QWidget *parent) { return new PaintedRow(parent); }, 1},
    {"ToolButton", [](QWidget *parent) { return new QToolButton(parent); }, 1},
    {"PushButtonInAWindow",
     [](QWidget *parent) {
         auto *button = new QPushButton(QStringLiteral("Open"), parent);
         button->setAutoDefault(false);
         return button;
     },
     1},
    {"CheckBox", [](QWidget *parent) { return new QCheckBox(QStringLiteral("Notify"), parent); },
     0},
};

void PrintTo(const FocusedControl &row, std::ostream *out)
{
    *out << row.name;
}

class ReturnOnAControl : public testing::TestWithParam<FocusedControl>
{
protected:
    KeyboardReach reach {*qApp};
};

} // namespace

TEST_P(ReturnOnAControl, ClicksItAsSpaceDoes)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    QAbstractButton *control = GetParam().make(&window);
    control->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(control);
    int clicks = 0;
    QObject::connect(control, &QAbstractButton::clicked, &window, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return clicks >= 2 * GetParam().clicks; }, 1s));
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(clicks, 2 * GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(Controls, ReturnOnAControl, testing::ValuesIn(focusedControls),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The window and a sheet over it, as the program's sheets are made: a window-modal dialog with
// the window as its parent.
class UnderASheet : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *column = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        opener = new QPushButton(QStringLiteral("New room"), &window);
        opener->setAutoDefault(false);
        last = new QLineEdit(&window);
        for (QWidget *part : {static_cast<QWidget *>(first), static_cast<QWidget *>(opener),
                              static_cast<QWidget *>(last)})
            column->addWidget(part);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Opened by Space on the opener, as a person opens it; its field has the keyboard.
    QDialog *openSheet()
    {
        QObject::connect(opener, &QPushButton::clicked, &window, [this] {
            sheet = new QDialog(&window);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->setWindowModality(Qt::WindowModal);
            auto *field = new QLineEdit(sheet);
            field->setObjectName(QStringLiteral("sheet.field"));
            sheet->show();
        });
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        if (!waitUntil([this] { return sheet && QApplication::activeWindow() == sheet; }, 2s))
            return nullptr;
        sheet->findChild<QLineEdit *>()->setFocus();
        return sheet;
    }

    KeyboardReach reach {*qApp};
    QWidget window;
    QLineEdit *first = nullptr;
    QPushButton *opener = nullptr;
    QLineEdit *last = nullptr;
    QPointer<QDialog> sheet;
};

} // namespace

// Escape closes the sheet; the keyboard is back on the button that opened it, in the window.
TEST_F(UnderASheet, EscapeClosesItAndTheFocusGoesBackWhereItWas)
{
    ASSERT_TRUE(openSheet());
    // The window's own memory of its focus moved on while the sheet was up (a row made again).
    last->setFocus();
    QTest::keyClick(sheet->findChild<QLineEdit *>(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return !sheet || !sheet->isVisible(); }, 2s));
    // As the window manager gives the window back its activation.
    window.activateWindow();
    EXPECT_TRUE(waitUntil([this] { return QApplication::focusWidget() == opener; }, 1s))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
}

// The window manager activates the window under a sheet when it is clicked: the sheet takes the
// activation back, and what is typed goes into its field.
TEST_F(UnderASheet, ActivatingTheWindowUnderItHandsTheKeyboardBackToTheSheet)
{
    ASSERT_TRUE(openSheet());
    window.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == &window; }, 1s)
                || QApplication::activeWindow() == sheet);
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == sheet; }, 2s))
        << "the keyboard stays with the window under the sheet";
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClicks(focus, "Launch");
    EXPECT_EQ(sheet->findChild<QLineEdit *>()->text(), "Launch");
    sheet->close();
}

} // namespace keyboard_reach_test
