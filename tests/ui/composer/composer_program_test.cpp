// The composer of the running program's Lobby over the stand-in, typed into with real keys:
// what a completed mention sends and to whom; the paperclip opens the program's file chooser and
// the chosen file goes with the message, and its cue plays once an agent has answered.
#include "discussion/discussion_view_model.h"
#include "program_test.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_view.h"
#include "ui/kit/attention_cues.h"
#include "ui/shell/coordination_window.h"

#include "event_log.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

QJsonObject rosterRow(const QString &agentId, const QString &name, const QString &kind)
{
    return {{"id", "agt_" + agentId},
            {"agent_id", agentId},
            {"display_name", name},
            {"kind", kind},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

using ComposerInTheProgram = TestSupport::ProgramTest;

} // namespace

// "@Cod" and Tab name Coder, and the post goes to Coder alone, not to everyone in the Lobby.
TEST_F(ComposerInTheProgram, TabCompletesAMentionAndThePostGoesToThatAgentOnly)
{
    ASSERT_NO_FATAL_FAILURE(startCloud(
        {.agents = {rosterRow("coder", "Coder", "codex"), rosterRow("critic", "Critic", "claude")},
         .welcome = Welcome::Ahead}));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(waitUntil([&] { return lobby->feedPane()->model().agents().size() == 2; },
                          TestSupport::programBound));

    ComposerTextEdit *input = lobby->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "@Cod");
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "@Coder ");
    QStringList chips;
    for (const DiscussionAgent &agent : lobby->composerModel().mentionedAgents())
        chips.append(agent.agentId);
    EXPECT_EQ(chips, QStringList {"coder"});
    QTest::keyClicks(input, "please review the patch");
    QTest::keyClick(input, Qt::Key_Return);

    const auto posted = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            if (event.value("type").toString() == "human.message")
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return posted().has_value(); }, TestSupport::programBound));
    const QJsonObject payload = posted()->value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "@Coder please review the patch");
    EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray {"coder"});
    window->close();
}

// The paperclip opens the file chooser the program composes; the file chosen there is uploaded
// and goes out with the message. Its cue plays once an agent has answered in the run.
TEST_F(ComposerInTheProgram, ThePaperclipAttachesAChosenFileAndItsCuePlaysAfterTheFirstReply)
{
    ASSERT_NO_FATAL_FAILURE(
        startCloud({.agents = {rosterRow("coder", "Coder", "codex")}, .welcome = Welcome::Ahead}));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(waitUntil([&] { return lobby->feedPane()->model().agents().size() == 1; },
                          TestSupport::programBound));
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the plan");
    file.close();

    // The chooser opens over the window; the person picks the file and opens it.
    bool chooserOpened = false;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        QFileDialog *chooser = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
                chooser = dialog;
        if (!chooser)
            return;
        chooserOpened = true;
        pick.stop();
        auto *name = chooser->findChild<QLineEdit *>("fileNameEdit");
        auto *buttons = chooser->findChild<QDialogButtonBox *>("buttonBox");
        ASSERT_TRUE(name && buttons && buttons->button(QDialogButtonBox::Open));
        // The file's name alone, in its folder: a whole path typed a key at a time has the
        // chooser complete and select the folders on the way, and open one of them.
        QTest::keyClicks(name, "notes.txt");
        // Open, not Return: the name's completer may have popped up as it was typed, and a
        // Return would go to it rather than to the chooser.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    pick.start(50);
    auto *paperclip = lobby->composer()->findChild<QAbstractButton *>("composer.attach");
    ASSERT_TRUE(paperclip);
    // The chooser opens in the current folder: the file's, while it is open.
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QTest::mouseClick(paperclip, Qt::LeftButton);
    QDir::setCurrent(current);
    ASSERT_TRUE(waitUntil([&] { return chooserOpened; }, TestSupport::programBound));
    ComposerViewModel &composer = lobby->composerModel();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<PendingAttachment> &queued = composer.attachments().queue().items;
            return queued.size() == 1 && queued.first().ref.has_value();
        },
        TestSupport::programBound));
    ComposerTextEdit *input = lobby->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "here is the plan");
    QTest::keyClick(input, Qt::Key_Return);
    const auto posted = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            if (event.value("type").toString() == "human.message")
                return event.value("payload").toObject();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return posted().has_value(); }, TestSupport::programBound));
    EXPECT_EQ(posted()->value("text").toString(), "here is the plan");
    const QJsonArray files = posted()->value("attachments").toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().toObject().value("filename").toString(), "notes.txt");

    // Coder answers; the paperclip's cue plays.
    auto *cues = window->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(cues);
    EXPECT_NE(cues->playingKey(), "composer-attach");
    cloud->state().area<LocalCloud::EventLog>().injectAsAgent(cloud->state(), ws, "coder",
                                                              "agent.message", "agent.message",
                                                              QJsonObject {{"text", "Got it."}});
    EXPECT_TRUE(waitUntil([&] { return cues->playingKey() == "composer-attach"; },
                          TestSupport::programBound));
    window->close();
}

} // namespace composer_program_test
