// The Account pane in the running program against the stand-in, as a person meets it: a
// settings edit, then Settings → Account → Sign out → the dialog's "Sign out" delivers a
// client-state put holding that edit while the local files still exist, and the window then shows
// the sign-in gate, the pane gone with the workspace's screens. With TALLOWIN_SCREENSHOT_DIR set,
// it saves the pane, its dialog and a scheduled deletion in both colour schemes.
#include "account_deletions.h"
#include "app/app_context.h"
#include "app/client_state_sync.h"
#include "client_state_copies.h"
#include "foundation/app_paths.h"
#include "foundation/settings/app_preferences.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/reset/account_deletion_group.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace account_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// Drives the started program through its own widgets against a local cloud server, from a
// signed-in state with a workspace already loaded. The sign-out test lists the data folder first,
// then lets a callback on the server's put record what the program looks like at the moment the
// put arrives. Those records are judged only after the session has ended and the pane is
// destroyed, which is how the order of put and file removal is shown. The screenshot test walks
// the same pane through its dialogs and saves a picture at each stop.
class AccountProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper ends only that helper, so each call is wrapped to stop
        // the set-up as well. The cloud comes first because the program connects to it while
        // starting.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true,
                                              .awaitWorkspace = true,
                                              .size = QSize(1180, 800),
                                              .active = true}));
    }

    QPushButton *dialogButton(const QString &name) const
    {
        // Null while no such button exists, so the tests poll it both for a dialog's arrival and
        // for its going.
        return window()->findChild<QPushButton *>(name);
    }

    // The files of the data folder that belong to the signed-in person.
    static QStringList identityFiles()
    {
        const QString root = AppPaths::applicationSupportPath();
        QStringList files;
        // Without QDir::Hidden the iterator would pass over dotfiles, and they would be missing
        // from both listings.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(root).relativeFilePath(it.next());
            // The path is relative to the data folder, so only files directly in it are left out:
            // "device-id" is skipped, while "sub/device-id" would still be listed.
            if (path != QStringLiteral("device-id") && path != QStringLiteral("node-path"))
                files << path;
        }
        return files;
    }
};

TEST_F(AccountProgram, SigningOutAfterASettingsEditPushesThatEditWhileTheLocalFilesStillExist)
{
    // A persona text of the person's, so the library has a file to keep.
    app->context().teams().recipes.setPersonaText("Keeps notes short.", "agent-1");
    auto *general = openSection<GeneralSettingsView>(SettingsSection::General);
    ASSERT_TRUE(general);
    // The switch toggles, so it has to be off beforehand for the click to count as an edit that
    // turns it on.
    ASSERT_FALSE(app->context().preferences().developerToolsEnabled());
    QTest::mouseClick(general->developerSwitch(), Qt::LeftButton);
    ASSERT_TRUE(app->context().preferences().developerToolsEnabled());

    // Sign-out destroys the pane while this test still refers to it. The QPointer turns null then,
    // which the put callback checks and the wait further down relies on.
    QPointer<AccountSettingsView> account
        = openSection<AccountSettingsView>(SettingsSection::Account);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->identityLabel()->text(), LocalCloudServer::developmentUser.email);
    const QStringList before = identityFiles();
    // An empty list would let the check for files missing at the put pass without having looked at
    // one.
    ASSERT_FALSE(before.isEmpty());

    bool signingOut = false;
    QList<ClientStateSync::Envelope> putsDuringSignOut;
    QStringList missingAtPut;
    bool spinnerAtPut = false;
    cloud->state().area<LocalCloud::ClientStateCopies>().onPut
        = [&](const QString &, const QString &, const QByteArray &body) {
              // Puts that arrive before the dialog is confirmed, such as one caused by the edit
              // itself, are not counted.
              if (!signingOut)
                  return;
              spinnerAtPut = account && account->isSigningOut()
                  && account->signOutSpinner()->isVisible()
                  && !account->signOutButton()->isEnabled();
              // A body that does not decode is not appended, so the count below is one of readable
              // envelopes.
              if (const auto envelope = ClientStateSync::Envelope::fromJson(body))
                  putsDuringSignOut.append(*envelope);
              const QString root = AppPaths::applicationSupportPath();
              for (const QString &file : before) {
                  if (!QFile::exists(QDir(root).filePath(file)))
                      missingAtPut << file;
              }
          };

    QTest::mouseClick(account->signOutButton(), Qt::LeftButton);
    QPushButton *confirm = nullptr;
    // The assignment inside the condition leaves the found button in confirm once the wait
    // succeeds.
    ASSERT_TRUE(waitUntil([&] { return (confirm = dialogButton("dialog.signOut.primary")); }));
    // Set before the click, so that a put the click sets off at once is already counted.
    signingOut = true;
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !app->context().signIn().session.isSignedIn(); }, 20s));
    // Signed out, the screens over the workspace go: the pane with them.
    ASSERT_TRUE(waitUntil([&] { return !account; }));

    // Fatal, since first() below needs a non-empty list.
    ASSERT_EQ(putsDuringSignOut.size(), 1) << before.join(", ").toStdString();
    EXPECT_TRUE(spinnerAtPut);
    const ClientStateSync::Envelope &pushed = putsDuringSignOut.first();
    ASSERT_TRUE(pushed.defaults.contains(AppPreferences::developerToolsEnabledKey));
    EXPECT_EQ(pushed.defaults.value(AppPreferences::developerToolsEnabledKey),
              TWDefaultValue {true});
    EXPECT_TRUE(missingAtPut.isEmpty()) << missingAtPut.join(", ").toStdString();
    // The purge came after the put.
    EXPECT_NE(identityFiles(), before);
    EXPECT_EQ(app->dashboardShell()->detailRoot(), DetailRoot::SignInGate);
}

TEST_F(AccountProgram, Screenshots)
{
    // An unset variable and an empty one both read as empty, so either skips the test.
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
    const auto isSheet
        = [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; };
    const auto picture = [&](const QString &name) {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(), isSheet);
    };
    // Set up before the pane opens, because its deletion group reads the plan once when built. One
    // workspace then has a second member with a display name, and the other is created with just
    // its owner.
    cloud->state().workspace(ws)->roles.insert("u-ada", "member");
    cloud->state().area<LocalCloud::AccountDeletions>().displayNames.insert("u-ada", "Ada Park");
    cloud->state().createWorkspace("Sketches", "sketches", LocalCloudServer::developmentUser.id);
    auto *account = openSection<AccountSettingsView>(SettingsSection::Account);
    ASSERT_TRUE(account);
    // The group stays hidden until its first read answers, and a picture taken earlier would lack
    // it.
    ASSERT_TRUE(waitUntil([&] { return account->deletionGroup()->isVisible(); }));
    picture("account-pane");

    QTest::mouseClick(account->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogButton("dialog.signOut.cancel") != nullptr; }));
    picture("account-sign-out-dialog");
    QTest::mouseClick(dialogButton("dialog.signOut.cancel"), Qt::LeftButton);
    // The cancelled dialog has to be gone before the next button is pressed and the next picture
    // taken.
    ASSERT_TRUE(waitUntil([&] { return dialogButton("dialog.signOut.cancel") == nullptr; }));

    AccountDeletionGroup *deletion = account->deletionGroup();
    QTest::mouseClick(deletion->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogButton("dialog.accountDelete.primary") != nullptr; }));
    picture("account-delete-dialog");
    QTest::mouseClick(dialogButton("dialog.accountDelete.primary"), Qt::LeftButton);
    // The keep button appears only when the reply to the scheduling request has been taken in.
    ASSERT_TRUE(waitUntil([&] { return deletion->keepButton()->isVisible(); }));
    picture("account-deletion-scheduled");
}

} // namespace account_program_test
