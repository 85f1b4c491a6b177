// The connection fix sheet: its parts for each reason and what its buttons do.
#include "ui/shell/connection_fix_dialog.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace connection_fix_dialog_test {

namespace {

// A recovery controller whose closures count their calls.
struct Recovery
{
    // Declared before the controller, which is built from it.
    TestSupport::ManualClock clock;
    ConnectionRecoveryController controller {clock, [] { return true; }};
    int loads = 0;
    int signIns = 0;
    int settings = 0;
    NoHelpLinks help;

    Recovery()
    {
        // The load counts itself and then reports failure, so a retry shows up both in `loads` and
        // in the controller's count of failures. The closures capture `this`, so a Recovery must
        // stay where it was built.
        controller.loadWorkspace = [this]() -> QCoro::Task<bool> {
            ++loads;
            co_return false;
        };
        controller.performSignIn = [this]() -> QCoro::Task<> {
            ++signIns;
            co_return;
        };
    }

    // The dialog refers to this object's controller, help and counter, so it must be destroyed
    // first; the tests get that by declaring `recovery` above it. With no parent widget, the
    // returned pointer is the one owner.
    std::unique_ptr<ConnectionFixDialog> dialog(ConnectionFixReason reason)
    {
        auto made = std::make_unique<ConnectionFixDialog>(
            reason, controller, help, [this] { ++settings; }, nullptr);
        made->show();
        return made;
    }
};

// Collects the labels at any depth below the dialog. Button captions are not among them and are
// read from the buttons.
QStringList texts(const QWidget &dialog)
{
    QStringList out;
    for (const TWText *text : dialog.findChildren<TWText *>())
        out << text->text();
    return out;
}

TEST(ConnectionFixDialogTest, ShowsTheReasonsWordsAt400Wide)
{
    Recovery recovery;
    auto dialog = recovery.dialog(ConnectionFixReason::RetriesExhausted);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("connectionFix.dialog"));
    EXPECT_EQ(dialog->width(), ConnectionFixDialog::dialogWidth);
    const QString calm = QStringLiteral("Agents running on this computer keep their work either "
                                        "way \u2014 nothing you\u2019ve sent is lost.");
    EXPECT_TRUE(texts(*dialog).contains(QStringLiteral("Dizuri can\u2019t reach your workspace")));
    EXPECT_TRUE(texts(*dialog).contains(calm));
    EXPECT_EQ(dialog->findChild<QPushButton *>("connectionFix.primary")->text(), "Try Again");
    EXPECT_EQ(dialog->findChild<QPushButton *>("connectionFix.openSettings")->text(),
              "Open Settings");

    // The reason changes on the dialog already shown: title and main button follow it, while the
    // calming sentence stays.
    dialog->setReason(ConnectionFixReason::SignInRequired);
    EXPECT_TRUE(texts(*dialog).contains(QStringLiteral("Sign in to reconnect")));
    EXPECT_TRUE(texts(*dialog).contains(calm));
    EXPECT_EQ(dialog->primaryButton()->text(), "Sign In");
}

TEST(ConnectionFixDialogTest, TryAgainStartsOverAtOnceAndCloses)
{
    Recovery recovery;
    // Five earlier failures make the restart visible: the click sets the count to 0 and the
    // failing load makes it 1. Without the restart it would be 6.
    recovery.controller.rule.consecutiveFailures = 5;
    auto dialog = recovery.dialog(ConnectionFixReason::RetriesExhausted);
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recovery.loads == 1; }));
    EXPECT_EQ(recovery.controller.rule.consecutiveFailures, 1) << "counted from 0 again";
    EXPECT_FALSE(dialog->isVisible());
}

TEST(ConnectionFixDialogTest, ReturnSignsInAndThenRetries)
{
    Recovery recovery;
    auto dialog = recovery.dialog(ConnectionFixReason::SignInRequired);
    // The key goes to the dialog and not to a button, so this also checks that Return triggers the
    // main action.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    // The load comes after the sign-in, so once it has been counted the number of sign-ins can be
    // read without another wait.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return recovery.loads == 1; }));
    EXPECT_EQ(recovery.signIns, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST(ConnectionFixDialogTest, OpenSettingsClosesAndOpensSettings)
{
    Recovery recovery;
    auto dialog = recovery.dialog(ConnectionFixReason::SignInRequired);
    QTest::mouseClick(dialog->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(recovery.settings, 1);
    EXPECT_FALSE(dialog->isVisible());
    // Opening the settings must neither sign in nor retry on the side.
    EXPECT_EQ(recovery.signIns, 0);
    EXPECT_EQ(recovery.loads, 0);
}

// The dock's "Fix…" brings back the dialog the person closed; closing it leaves the
// controller's reason, which only the controller clears.
TEST(ConnectionFixDialogTest, ThePresenterShowsAClosedDialogAgainForTheReason)
{
    Recovery recovery;
    // With this snapshot, evaluate() arrives at the sign-in reason, which is what makes the
    // presenter show its dialog.
    recovery.controller.authSnapshot = [] {
        return ConnectionRecoveryController::AuthSnapshot {true, true};
    };
    QWidget window;
    window.show();
    ConnectionFixPresenter presenter(recovery.controller, recovery.help, &window, [] {});
    recovery.controller.evaluate();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter.isShowing(); }));
    presenter.dialog()->reject();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !presenter.isShowing(); }));
    EXPECT_EQ(recovery.controller.fixReason(), ConnectionFixReason::SignInRequired);

    // The controller's reason has not changed since the dialog was closed, so the dialog is asked
    // for directly here and not through another evaluation.
    presenter.present(ConnectionFixReason::SignInRequired);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter.isShowing(); }));
    EXPECT_EQ(presenter.dialog()->reason(), ConnectionFixReason::SignInRequired);
    presenter.dialog()->reject();
    EXPECT_EQ(recovery.controller.fixReason(), ConnectionFixReason::SignInRequired);
}

} // namespace

} // namespace connection_fix_dialog_test
