// The composer as a person uses it: typing, mentions, Steps, sending, stopping and attaching,
// over its view model with a fake owner, offscreen.
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "app/status/agent_reply_milestone.h"
#include "deferred_completions.h"
#include "discussion/first_message_milestone.h"
#include "first_run_overlay_double.h"
#include "manual_clock.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/composer/composer_chips.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/teams/recipe_editor_sheet.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_widget_test {

namespace {

using Status = PendingAttachment::Status;

// Builds a list with the given number of steps. Each step gets a fresh random id, so two lists
// built alike still differ in their step ids.
WorkflowRecipe recipe(const QString &id, const QString &name, int phases)
{
    WorkflowRecipe made {id, name, QString(), {}};
    for (int i = 0; i < phases; ++i)
        made.phases.append({QUuid::createUuid(), QStringLiteral("Step"), QString()});
    return made;
}

// Saving records the list twice: in the list of saves, which a test counts, and among the offered
// ones, so that the next read returns it. Nothing is replaced by id; saving the same id twice
// would offer it twice.
struct StepsDouble final : WorkflowRecipeStore
{
    QList<WorkflowRecipe> lists;
    QList<WorkflowRecipe> saved;
    QList<WorkflowRecipe> recipes() const override { return lists; }
    void saveCustom(const WorkflowRecipe &recipe) override
    {
        saved.append(recipe);
        lists.append(recipe);
    }
};

// Starts without a deployed team, the state in which the first-message cue is not wanted; a test
// adds a team to change that.
struct TeamsDouble final : PersonaReading
{
    QList<DeployedTeam> teams;
    QList<DeployedTeam> deployedTeams() const override { return teams; }
};

// Shows no sheet. It keeps the list and the two callbacks it is given, and the test plays the
// person by calling save or cancel. The expectation inside open() holds for every opening: the
// composer must ask for a new list, not an edit.
struct EditorDouble final : RecipeEditorSheetOpening
{
    std::optional<WorkflowRecipe> opened;
    std::function<void(const WorkflowRecipe &)> save;
    std::function<void()> cancel;
    void open(QWidget *, const WorkflowRecipe &recipe, bool isNew,
              std::function<void(const WorkflowRecipe &)> onSave,
              std::function<void()> onCancel) override
    {
        EXPECT_TRUE(isNew);
        opened = recipe;
        save = std::move(onSave);
        cancel = std::move(onCancel);
    }
};

template<typename T> using Deferred = TestSupport::DeferredCompletions<T>;

// The composer's real model and widget over doubles for everything around them. The model is
// declared before the widget, so the widget, which was built on it, is destroyed first; both come
// after the doubles and the lists their callbacks write to.
class Composer : public testing::Test
{
protected:
    // Starts with the reader that reads real files. A test that wants to decide when and how a
    // read ends calls build() again with its own reader.
    void SetUp() override { build(ComposerAttachmentsModel::defaultRead); }

    // May be called again within a test to start over with another reader. The recorded sends,
    // stops and uploads are not cleared by it.
    void build(ComposerAttachmentsModel::Reader read)
    {
        // The old widget was built on the old model, so it has to go before the assignment below
        // destroys that model.
        widget.reset();
        model = std::make_unique<ComposerViewModel>(
            ComposerViewModel::Shared {clock, working, steps, teams, sent, replies, overlays},
            [this](const QList<ArtifactRef> &refs) { sends.append(refs); }, std::move(read));
        model->setAgents(agents);
        // Keeps the bytes and the type handed over under the file's name, then leaves the upload
        // waiting until the test completes it under that same name. The files of a test therefore
        // need different names.
        model->setOnUpload([this](QByteArray data, QString filename, QString mime) {
            uploaded.insert(filename, {data, mime});
            return uploads.wait(filename);
        });
        model->setOnStopWork(
            [this](const QList<DiscussionAgent> &agents) { stops.append(agents); });
        model->setAttachmentScope(QStringLiteral("disc_1"));
        // The chosen files are read when the paperclip asks for them, not here, so a test can set
        // them after the widget is built.
        ComposerWidget::Services services {editor, teams, [this](QWidget *) { return chosen; }};
        widget = std::make_unique<ComposerWidget>(*model, services);
        widget->resize(560, 300);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        widget->input()->setFocus();
    }

    template<typename T = QWidget> T *find(const QString &name) const
    {
        return widget->findChild<T *>(name);
    }
    // A name that finds no widget counts as not visible, so a check that something is not visible
    // holds both for a hidden widget and for one that was never made. Visibility is judged
    // relative to the composer.
    bool visible(const QString &name) const
    {
        QWidget *found = find(name);
        return found && found->isVisibleTo(widget.get());
    }
    // Lists the card's rows in the order findChildren gives them. The prefix decides what is
    // included: "composer.recipe" takes in both "composer.recipe.plan" and
    // "composer.recipeCreate". Call settle() first, or rows already replaced but not yet deleted
    // are listed too.
    QStringList rowNames(const QString &prefix) const
    {
        QStringList names;
        for (QAbstractButton *row : find("composer.suggestions")->findChildren<ComposerCardRow *>())
            if (row->objectName().startsWith(prefix))
                names << row->objectName();
        return names;
    }
    void type(const QString &text) { QTest::keyClicks(widget->input(), text); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget->input(), key, modifiers);
    }
    // Lets the widgets rebuilt on the last change replace the old ones.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Gives each chip as its name and status with a bar between them, such as "a.txt|2.0 KB", so
    // one comparison covers names, states and order. It needs settle() first for the same reason
    // as the rows.
    QStringList chipTexts() const
    {
        QStringList texts;
        for (QWidget *chip : find("composer.attachments")
                                 ->findChildren<QWidget *>(QStringLiteral("composer.attachment")))
            texts << chip->findChild<TWText *>("composer.attachment.name")->text() + "|"
                    + chip->findChild<TWText *>("composer.attachment.status")->text();
        return texts;
    }

    // Stands at 10:00 UTC, half an hour after the reviewer was last seen.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
    BugReportRecording claims;
    AgentWorkingRegistry working {claims, clock};
    StepsDouble steps;
    TeamsDouble teams;
    FirstMessageMilestone sent;
    AgentReplyMilestone replies;
    ScriptedFirstRunOverlays overlays;
    EditorDouble editor;
    // Typing "@co" matches seven of these by the start of their name; Ada is the one left out. Of
    // the seven only Codex and Coordinator are online. Seven is one more than the card shows, so
    // changing the names or the statuses here changes the expected rows in several tests.
    QList<DiscussionAgent> agents {
        rosterAgent("reviewer", "Code Reviewer",
                    {.rowId = "reviewer",
                     .kind = "claude",
                     .status = "offline",
                     .lastSeenAt = "2026-03-02T09:30:00Z",
                     .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "codex", "Codex",
            {.rowId = "codex", .kind = "claude", .status = "online", .avatarColor = "#8B5CF6"}),
        rosterAgent("coordinator", "Coordinator",
                    {.rowId = "coordinator",
                     .kind = "claude",
                     .status = "online",
                     .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "cobalt", "Cobalt",
            {.rowId = "cobalt", .kind = "claude", .status = "offline", .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "copper", "Copper",
            {.rowId = "copper", .kind = "claude", .status = "offline", .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "corvid", "Corvid",
            {.rowId = "corvid", .kind = "claude", .status = "offline", .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "cosmo", "Cosmo",
            {.rowId = "cosmo", .kind = "claude", .status = "offline", .avatarColor = "#8B5CF6"}),
        rosterAgent(
            "ada", "Ada",
            {.rowId = "ada", .kind = "claude", .status = "online", .avatarColor = "#8B5CF6"}),
    };
    QList<QList<ArtifactRef>> sends;
    QList<QList<DiscussionAgent>> stops;
    QHash<QString, std::pair<QByteArray, QString>> uploaded;
    Deferred<std::optional<ArtifactRef>> uploads;
    QList<QUrl> chosen;
    std::unique_ptr<ComposerViewModel> model;
    std::unique_ptr<ComposerWidget> widget;
};

TEST_F(Composer, AMentionIsOfferedPickedShownAsAChipAndRemoved)
{
    EXPECT_TRUE(visible("composer.placeholder"));
    type("Hi @co");
    EXPECT_FALSE(visible("composer.placeholder"));
    ASSERT_TRUE(visible("composer.suggestions"));
    EXPECT_EQ(find<TWText>("composer.cardHeader")->text(), "MENTION AN AGENT");
    // Each typed key rebuilt the card, so the rows of the earlier keys have to be deleted before
    // counting. Within the online and the offline agents the order is by name: Cobalt, Code
    // Reviewer, Copper, Corvid. Cosmo would be the seventh row and is cut.
    settle();
    // Six of the seven matches, the online ones first.
    EXPECT_EQ(rowNames("composer.mention."),
              (QStringList {"composer.mention.codex", "composer.mention.coordinator",
                            "composer.mention.cobalt", "composer.mention.reviewer",
                            "composer.mention.copper", "composer.mention.corvid"}));
    // The pick replaces only the typed "@co" and adds a space, which ends the mention and so
    // closes the card.
    QTest::mouseClick(find<QAbstractButton>("composer.mention.reviewer"), Qt::LeftButton);
    EXPECT_EQ(model->text(), "Hi @Code Reviewer ");
    EXPECT_EQ(widget->input()->text(), "Hi @Code Reviewer ");
    EXPECT_FALSE(visible("composer.suggestions"));
    settle();
    ASSERT_TRUE(visible("composer.chips"));
    ASSERT_TRUE(find("composer.chip.reviewer"));
    // The chip's presence dot is offline grey; Codex's would be green.
    type("and @Codex");
    settle();
    ASSERT_TRUE(find("composer.chip.codex"));
    // Clicking the chip takes the mention out of the text together with one of the spaces around
    // it: "Hi @Code Reviewer and @Codex" becomes "Hi and @Codex", with no double space left.
    QTest::mouseClick(find<QAbstractButton>("composer.chip.reviewer"), Qt::LeftButton);
    EXPECT_EQ(model->text(), "Hi and @Codex");
    settle();
    EXPECT_FALSE(find("composer.chip.reviewer"));
    EXPECT_TRUE(widget->input()->hasFocus()) << "the chips and cards take no focus";
}

// Tab takes the "@" card's first agent; with no card, or one that offers nobody, it types
// nothing (it moves the focus on).
TEST_F(Composer, TabCompletesTheMentionTheCardOffersFirst)
{
    // "Cob" fits Cobalt alone, so it is completed although he is offline.
    type("Ask @Cob");
    ASSERT_TRUE(visible("composer.suggestions"));
    press(Qt::Key_Tab);
    EXPECT_EQ(model->text(), "Ask @Cobalt ");
    EXPECT_EQ(widget->input()->text(), "Ask @Cobalt ");
    EXPECT_FALSE(visible("composer.suggestions"));
    settle();
    EXPECT_TRUE(find("composer.chip.cobalt"));
    EXPECT_EQ(widget->input()->textCursor().position(), model->text().size())
        << "the caret waits after the name";
    // This time several agents match. Codex and Coordinator are both online, and Codex comes first
    // by name.
    type("and @co");
    press(Qt::Key_Tab);
    EXPECT_EQ(model->text(), "Ask @Cobalt and @Codex ") << "the online agent listed first";
    EXPECT_TRUE(widget->input()->hasFocus()) << "Tab completes, it moves no focus";

    model->setText(QString());
    type("@zz");
    press(Qt::Key_Tab);
    EXPECT_EQ(model->text(), "@zz");
    model->setText(QString());
    // The Tab before may have moved the focus away. The typing still arrives, because QTest
    // delivers its keys to the widget it is given.
    type("done");
    press(Qt::Key_Tab);
    EXPECT_EQ(model->text(), "done");
}

// While a card offers rows, Up and Down move its highlight round them and Return takes the
// highlighted one as Tab does, sending nothing; with no card, or one that offers nobody, Return
// sends and the arrows move the caret.
TEST_F(Composer, ReturnPicksTheRowTheKeysAreOnAndSendsNothing)
{
    // Returns every highlighted row and not just the first, so two highlights at once would fail
    // the comparison. It settles before looking, so that rows replaced by the last key are not
    // counted.
    const auto highlighted = [this] {
        settle();
        QStringList names;
        for (ComposerCardRow *row : find("composer.suggestions")->findChildren<ComposerCardRow *>())
            if (row->isHighlighted())
                names << row->objectName();
        return names;
    };
    type("Ask @co");
    settle();
    EXPECT_EQ(highlighted(), QStringList {"composer.mention.codex"}) << "the first, at first";
    // From Codex, two steps down pass Coordinator and reach Cobalt.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringList {"composer.mention.cobalt"});
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringList {"composer.mention.coordinator"});
    // From Coordinator, the first Up reaches Codex at the top and the second goes round to Corvid,
    // the sixth and last row.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringList {"composer.mention.corvid"}) << "round to the last";
    press(Qt::Key_Return);
    EXPECT_EQ(model->text(), "Ask @Corvid ");
    EXPECT_TRUE(sends.isEmpty()) << "the half-typed name was sent";
    EXPECT_FALSE(visible("composer.suggestions"));
    // Enter on the keypad is a different key from Return in Qt, so it needs its own check that it
    // sends.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(sends.size(), 1) << "with no card, Return sends";

    model->setText(QString());
    type("@zz");
    press(Qt::Key_Return);
    EXPECT_EQ(sends.size(), 2) << "a card offering nobody leaves Return to send";

    // The card sorts by name, so Plan is highlighted at first although Review was put in the store
    // before it. One Down reaches Review.
    steps.lists = {recipe("review", "Review", 4), recipe("plan", "Plan", 1)};
    model->setText(QString());
    type("/");
    settle();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(model->text(), "/review ");
    EXPECT_FALSE(editor.opened) << "the create entry is never taken by a key";
    EXPECT_EQ(sends.size(), 2);
}

// As its conversation opens (the composer shows) the text box takes the focus from a button or
// a list, and leaves it in a field the person is typing in.
TEST_F(Composer, TakesTheFocusAsItShowsUnlessAFieldIsBeingTypedIn)
{
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "typing in a field" : "on a button");
        // The window owns the button or field and the second composer, so both are deleted at the
        // end of each round. That composer works on the same model as the one from SetUp.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QWidget *other = typing ? static_cast<QWidget *>(new QLineEdit(&window))
                                : static_cast<QWidget *>(new QPushButton("Open", &window));
        column->addWidget(other);
        ComposerWidget::Services services {editor, teams, [](QWidget *) { return QList<QUrl> {}; }};
        auto *composer = new ComposerWidget(*model, services, &window);
        column->addWidget(composer);
        // Hidden explicitly, or window.show() would show the composer along with the window,
        // before the other widget has the focus that is to be taken or left.
        composer->hide();
        window.show();
        // The application reports a focus widget only for its active window, so the window has to
        // be active before the focus means anything.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::MouseFocusReason);
        composer->show();
        EXPECT_EQ(QApplication::focusWidget(), typing ? other : composer->input());
    }
}

// The placeholder never stops inside a word, however narrow the conversation: the whole of it,
// the invitation without its hints, or the invitation ending "…", inside the text box.
TEST_F(Composer, ThePlaceholderReadsWholeAtEveryWidth)
{
    const QString invitation = QStringLiteral("Message the workspace\u2026");
    for (const int width : {700, 420, 300, 160}) {
        SCOPED_TRACE(width);
        widget->resize(width, 300);
        // Lets the layout take the new width and the placeholder choose its text again before
        // either is read.
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
        auto *placeholder = find<TWText>("composer.placeholder");
        QWidget *box = find("composer.textBox");
        ASSERT_TRUE(placeholder && box);
        const QString shown = placeholder->text();
        // Any of the three forms is accepted at any width, since which one fits depends on the
        // font. The check below is the one that measures: the text's left edge plus its drawn
        // width must end at least 12 pixels before the box's right edge.
        EXPECT_TRUE(shown == ComposerViewModel::placeholder || shown == invitation
                    || shown.endsWith(QChar(0x2026)))
            << shown.toStdString();
        EXPECT_LE(placeholder->x() + placeholder->fontMetrics().horizontalAdvance(shown),
                  box->width() - 12)
            << shown.toStdString() << " in a box " << box->width() << " wide";
    }
    // Going from the narrowest width back to the widest shows that the text is chosen afresh from
    // the full placeholder and not cut from the shortened one.
    widget->resize(700, 300);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(find<TWText>("composer.placeholder")->text(), ComposerViewModel::placeholder);
}

TEST_F(Composer, ANameMatchingNothingOrAnEmptyRosterSaysSo)
{
    type("@zz");
    settle();
    EXPECT_EQ(find<TWText>("composer.cardEmpty")->text(),
              QString::fromUtf8("No agents match \u201c@zz\u201d."));
    model->setText(QString());
    // With an empty roster the card explains that there are no agents, instead of saying that the
    // typed name matches none.
    model->setAgents({});
    type("@");
    settle();
    EXPECT_EQ(find<TWText>("composer.cardEmpty")->text(), "No agents in this workspace yet.");
}

TEST_F(Composer, ReturnCtrlReturnAndTheSendButtonAllGoThroughCanSend)
{
    // Tried on an empty draft first, then on one of spaces alone; neither is content, whichever
    // key asks.
    press(Qt::Key_Return);
    type("   ");
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_FALSE(find<QAbstractButton>("composer.send")->isEnabled());
    EXPECT_EQ(model->text(), "   ") << "Return inserts nothing";
    type("hello");
    EXPECT_TRUE(find<QAbstractButton>("composer.send")->isEnabled());
    press(Qt::Key_Return);
    EXPECT_EQ(sends.size(), 1);
    // A send hands over the attachments and leaves the text as it is, so the same draft can be
    // sent again by the next key and by the button: one send each, three in all.
    EXPECT_EQ(model->text(), "   hello") << "the owner clears the draft, never the composer";
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sends.size(), 2);
    QTest::mouseClick(find<QAbstractButton>("composer.send"), Qt::LeftButton);
    EXPECT_EQ(sends.size(), 3);
    // While the owner posts: a spinner instead of the send button, no sending, no attaching.
    model->setSending(true);
    EXPECT_FALSE(visible("composer.send"));
    EXPECT_TRUE(visible("composer.sending"));
    EXPECT_FALSE(find<QAbstractButton>("composer.attach")->isEnabled());
    // The keys do not need the button, so hiding it is not enough; they have to be refused while
    // the owner posts.
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sends.size(), 3);
    model->setSending(false);
    // Shift+Return and Alt+Return break the line and never send.
    press(Qt::Key_Return, Qt::ShiftModifier);
    press(Qt::Key_Return, Qt::AltModifier);
    // One line break from each of the two keys.
    EXPECT_EQ(model->text(), "   hello\n\n");
    EXPECT_EQ(sends.size(), 3);
}

TEST_F(Composer, ReturnSendsNothingWhileAnInputMethodIsComposing)
{
    type("ni ");
    // The event carries "hao" as text still being composed, which is not yet part of the document.
    // A Return at this point belongs to the input method, so it must not send the unfinished
    // draft.
    QInputMethodEvent composing(QStringLiteral("hao"), {});
    QCoreApplication::sendEvent(widget->input(), &composing);
    press(Qt::Key_Return);
    EXPECT_TRUE(sends.isEmpty());
    // Committing puts the chosen character in place of the composed letters and ends the
    // composition, after which Return sends again.
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("好"));
    QCoreApplication::sendEvent(widget->input(), &committed);
    EXPECT_EQ(model->text(), QString::fromUtf8("ni 好"));
    press(Qt::Key_Return);
    EXPECT_EQ(sends.size(), 1);
}

TEST_F(Composer, TheTextBoxGrowsWithItsLinesUpTo136AndShrinksBack)
{
    // Lets pending layout work finish before the first height is measured.
    QTest::qWait(0);
    EXPECT_EQ(widget->inputHeight(), 52);
    EXPECT_EQ(widget->input()->height(), 52);
    QList<qreal> heights;
    // Each round adds a line of text and an empty one after it. After the first round there are
    // two lines and the height is still 52; after the fifth there are six and it lies between the
    // limits; after the twelfth there are thirteen and it is held at 136.
    for (int line = 0; line < 12; ++line) {
        type(QStringLiteral("line %1").arg(line));
        press(Qt::Key_Return, Qt::ShiftModifier);
        heights.append(widget->inputHeight());
    }
    EXPECT_EQ(heights.first(), 52);
    EXPECT_EQ(heights.last(), 136);
    // The heights may stay equal from one line to the next but must not drop while lines are being
    // added.
    EXPECT_TRUE(std::is_sorted(heights.cbegin(), heights.cend()));
    EXPECT_GT(heights.at(4), 52);
    EXPECT_LT(heights.at(4), 136);
    EXPECT_EQ(widget->input()->height(), 136);
    // Text from outside: an equal text keeps the caret; clearing shrinks back.
    QTextCursor caret = widget->input()->textCursor();
    caret.setPosition(3);
    widget->input()->setTextCursor(caret);
    // The text comes back from the model unchanged, as after any edit. Setting it on the box again
    // would move the caret, so an equal text has to be ignored; the caret put at 3 shows whether
    // it was.
    model->setText(widget->input()->text());
    EXPECT_EQ(widget->input()->textCursor().position(), 3);
    model->setText(QString());
    EXPECT_EQ(widget->inputHeight(), 52);
    EXPECT_TRUE(visible("composer.placeholder"));
}

TEST_F(Composer, ASlashOffersTheStepsListsAndCreatesANewOne)
{
    // Stored with Review first and offered with Plan first: the rows are sorted by name, and the
    // create entry comes after them.
    steps.lists = {recipe("review", "Review", 4), recipe("plan", "Plan", 1)};
    type("/");
    settle();
    EXPECT_EQ(find<TWText>("composer.cardHeader")->text(), "RUN A WORKFLOW RECIPE");
    EXPECT_EQ(
        rowNames("composer.recipe"),
        (QStringList {"composer.recipe.plan", "composer.recipe.review", "composer.recipeCreate"}));
    EXPECT_EQ(find<QAbstractButton>("composer.recipeCreate")->accessibleName(),
              QString::fromUtf8("Create Steps\u2026"));
    // The word now names an existing list exactly, so the create entry disappears and only that
    // list remains.
    type("plan");
    settle();
    EXPECT_EQ(rowNames("composer.recipe"), QStringList {"composer.recipe.plan"});
    // The command may follow other text. Picking replaces just "/pl" and keeps "let's " in front
    // of it.
    model->setText(QStringLiteral("let's /pl"));
    settle();
    QTest::mouseClick(find<QAbstractButton>("composer.recipe.plan"), Qt::LeftButton);
    EXPECT_EQ(model->text(), "let's /plan ");
    EXPECT_FALSE(visible("composer.suggestions"));
    // A new list from the typed word, saved through the editor.
    model->setText(QStringLiteral("/ship-it"));
    settle();
    EXPECT_EQ(find<QAbstractButton>("composer.recipeCreate")->accessibleName(),
              QString::fromUtf8("Create \u201c/ship-it\u201d\u2026"));
    QTest::mouseClick(find<QAbstractButton>("composer.recipeCreate"), Qt::LeftButton);
    // Checked before the dereferences below, which need the editor to have been opened.
    ASSERT_TRUE(editor.opened);
    EXPECT_EQ(editor.opened->id, "ship-it");
    EXPECT_EQ(editor.opened->name, "Ship it");
    ASSERT_EQ(editor.opened->phases.size(), 1);
    // The typed command stays as it is while the editor is open; only the save completes it.
    EXPECT_EQ(model->text(), "/ship-it");
    // Plays the person saving the sheet. The list reaches the store, and the command gets the
    // space that picking an existing list would have added.
    editor.save(*editor.opened);
    EXPECT_EQ(model->text(), "/ship-it ");
    EXPECT_FALSE(model->creatingRecipe());
    EXPECT_EQ(steps.saved.size(), 1);
    // An upper-case letter or a slash inside a word opens nothing.
    model->setText(QStringLiteral("/Plan"));
    EXPECT_FALSE(visible("composer.suggestions"));
    model->setText(QStringLiteral("see a/b"));
    EXPECT_FALSE(visible("composer.suggestions"));
}

TEST_F(Composer, NoStepsListsAtAllStillOfferTheCreateEntry)
{
    type("/");
    settle();
    EXPECT_EQ(find<TWText>("composer.cardEmpty")->text(),
              QString::fromUtf8("No Steps yet \u2014 add some in Settings \u25b8 Steps."));
    EXPECT_TRUE(find("composer.recipeCreate"));
    QTest::mouseClick(find<QAbstractButton>("composer.recipeCreate"), Qt::LeftButton);
    // Cancelling gives up the new list and leaves the typed slash where it was.
    editor.cancel();
    EXPECT_EQ(model->text(), "/");
    EXPECT_FALSE(model->creatingRecipe());
}

TEST_F(Composer, TheStopButtonStopsTheWorkingAgentsOncePerCanonicalId)
{
    EXPECT_FALSE(visible("composer.stop"));
    // The added row's id differs from "codex" only in its upper-case letter, so both rows stand
    // for one agent. It must be counted once and stopped once.
    QList<DiscussionAgent> roster = agents;
    roster.append(rosterAgent(
        "Codex", "Codex (desktop)",
        {.rowId = "Codex", .kind = "claude", .status = "online", .avatarColor = "#8B5CF6"}));
    model->setAgents(roster);
    // Called with these arguments, it leaves the agent counted as working, which is what brings
    // the stop button up.
    working.stop("codex", "p1", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    // Announces a change by hand, so that the widget looks at the registry again.
    model->changed();
    ASSERT_TRUE(visible("composer.stop"));
    EXPECT_EQ(find("composer.stop")->accessibleName(),
              "Stop the working agent. Ends the current turn; they stay online.");
    working.stop("ada", "p2", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    working.stop("cosmo", "p3", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    model->changed();
    EXPECT_EQ(find("composer.stop")->toolTip(),
              QString::fromUtf8("Stop all 3 working agents. Ends the current turn \u2014 they stay "
                                "online and keep their session. Not Shutdown."));
    QTest::mouseClick(find<QAbstractButton>("composer.stop"), Qt::LeftButton);
    ASSERT_EQ(stops.size(), 1);
    QStringList stopped;
    for (const DiscussionAgent &agent : stops.first())
        stopped << agent.agentId;
    // The order is the roster's and not the one in which the agents were marked: Ada was marked
    // before Cosmo but is listed after him. "Codex" does not appear beside "codex".
    EXPECT_EQ(stopped, (QStringList {"codex", "cosmo", "ada"}));
    // No stop action: no button.
    model->setOnStopWork({});
    EXPECT_FALSE(visible("composer.stop"));
}

TEST_F(Composer, FilesUploadTwoAtATimeBlockSendingAndOnlyFinishedOnesAreSent)
{
    // The test holds the reads as well as the uploads, so it decides which file moves on and when.
    // Both are addressed by the bare file name.
    Deferred<std::optional<QByteArray>> reads;
    build([&reads](QString path) { return reads.wait(QFileInfo(path).fileName()); });
    chosen = {QUrl::fromLocalFile("/files/a.txt"), QUrl::fromLocalFile("/files/b.png"),
              QUrl::fromLocalFile("/files/c.pdf")};
    QTest::mouseClick(find<QAbstractButton>("composer.attach"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(visible("composer.attachments"));
    EXPECT_EQ(chipTexts(),
              (QStringList {QString::fromUtf8("a.txt|Reading\u2026"),
                            QString::fromUtf8("b.png|Reading\u2026"), "c.pdf|Waiting"}));
    type("with files");
    EXPECT_FALSE(find<QAbstractButton>("composer.send")->isEnabled());
    press(Qt::Key_Return);
    EXPECT_TRUE(sends.isEmpty());
    // 2048 bytes read show as "2.0 KB" as soon as the upload starts, so the chip has its size
    // before the upload has ended.
    reads.complete("a.txt", QByteArray(2048, 'a'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting("a.txt"); }));
    settle();
    EXPECT_EQ(chipTexts().first(), "a.txt|2.0 KB");
    EXPECT_EQ(uploaded.value("a.txt").second, "text/plain");
    // Removing the item being read drops its late result; the waiting one starts.
    for (QAbstractButton *remove : find("composer.attachments")->findChildren<QAbstractButton *>())
        if (remove->accessibleName() == "Remove b.png")
            QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(chipTexts(),
              (QStringList {"a.txt|2.0 KB", QString::fromUtf8("c.pdf|Reading\u2026")}));
    // The removed file's read ends first and c.pdf's after it. Once c.pdf has reached its upload,
    // b.png has had its chance to do the same, so its absence from the uploads means that its
    // result was dropped.
    reads.complete("b.png", QByteArray("late"));
    reads.complete("c.pdf", QByteArray("pdf"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting("c.pdf"); }));
    EXPECT_FALSE(uploaded.contains("b.png"));
    uploads.complete("a.txt", ArtifactRef {"obj_a", "a.txt", "text/plain", 2048, "other"});
    uploads.complete("c.pdf", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model->attachments().queue().hasPending(); }));
    settle();
    EXPECT_EQ(chipTexts(), (QStringList {"a.txt|2.0 KB", "c.pdf|Upload failed"}));
    // The failed file does not hold the message back: nothing is pending any more, and there is
    // text and a finished file to send.
    EXPECT_TRUE(find<QAbstractButton>("composer.send")->isEnabled());
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sends.size(), 1);
    const ArtifactRef sentFile {"obj_a", "a.txt", "text/plain", 2048, "other"};
    // The failed c.pdf is left out of what is sent, yet the strip below empties altogether.
    EXPECT_EQ(sends.first(), QList<ArtifactRef> {sentFile});
    settle();
    EXPECT_FALSE(visible("composer.attachments"));
    // The owner's post failed: the references come back as finished chips.
    model->restoreAttachments(sends.first());
    // Clears the text, so that the send button can be enabled only because of the restored file.
    model->setText(QString());
    settle();
    EXPECT_EQ(chipTexts(), QStringList {"a.txt|2.0 KB"});
    EXPECT_TRUE(find<QAbstractButton>("composer.send")->isEnabled()) << "a file alone is content";
    // Another conversation: the strip empties.
    model->setAttachmentScope(QStringLiteral("disc_2"));
    settle();
    EXPECT_FALSE(visible("composer.attachments"));
}

TEST_F(Composer, RealFilesShowTheirSizeOrThatTheyCouldNotBeRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Uses EXPECT because an ASSERT returns without a value, which a function that returns the
    // path does not allow.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder.filePath(name);
    };
    write("empty.txt", "");
    write("README", "no extension");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    const QString locked = write("locked.txt", "secret");
    if (geteuid() == 0) {
        // Root reads a mode-000 file: a link whose target is gone fails the read instead.
        QFile::remove(locked);
        ASSERT_TRUE(QFile::link(folder.filePath("gone.txt"), locked));
    } else {
        // An empty set of permissions takes away everybody's right to read the file, the owner's
        // included.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    }
    for (const QString name : {"empty.txt", "README", "folder", "locked.txt"})
        chosen.append(QUrl::fromLocalFile(folder.filePath(name)));
    QTest::mouseClick(find<QAbstractButton>("composer.attach"), Qt::LeftButton);
    // Only these two files can reach an upload. The folder and the locked file fail as they are
    // read and finish without one, so waiting for them here would never end.
    const auto uploadedAll
        = [&] { return uploads.isWaiting("empty.txt") && uploads.isWaiting("README"); };
    ASSERT_TRUE(TestSupport::waitUntil(uploadedAll, std::chrono::seconds(30)));
    uploads.complete("empty.txt", ArtifactRef {"obj_e", "empty.txt", "text/plain", 0, "other"});
    uploads.complete("README",
                     ArtifactRef {"obj_r", "README", "application/octet-stream", 12, "other"});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model->attachments().queue().hasPending(); },
                                       std::chrono::seconds(30)));
    settle();
    // The chips keep the order in which the files were chosen, whichever finished first. An empty
    // file is a good one of 0 B, not a failure, and the twelve characters of "no extension" make
    // README's 12 B.
    EXPECT_EQ(chipTexts(),
              (QStringList {"empty.txt|0 B", "README|12 B", "folder|Couldn't read",
                            "locked.txt|Couldn't read"}));
    // With no extension to go by, the file is sent under the general binary type.
    EXPECT_EQ(uploaded.value("README").second, "application/octet-stream");
}

TEST_F(Composer, TheFirstRunCuesFollowTheirConditions)
{
    // No deployed team: no first-message cue.
    EXPECT_FALSE(model->firstMessageCueWanted());
    // One team is enough, even with nothing filled in. The cue follows the store's answer at the
    // time of asking, with no call to the model in between.
    teams.teams = {DeployedTeam {}};
    EXPECT_TRUE(model->firstMessageCueWanted());
    type("x");
    EXPECT_FALSE(model->firstMessageCueWanted());
    model->setText(QString());
    // Not under the first-conversation guide, and it comes back as the guide goes.
    overlays.set(false, true);
    EXPECT_FALSE(model->firstMessageCueWanted());
    overlays.set(false, false);
    EXPECT_TRUE(model->firstMessageCueWanted());
    sent.markSent(QStringLiteral("ws"), 1);
    EXPECT_FALSE(model->firstMessageCueWanted());
    // The attach cue waits for an agent reply ever seen, and needs an upload action.
    EXPECT_FALSE(model->attachCueWanted());
    // A reply counts once it is seen to come from an agent: the event's source "coder" is the id
    // of the agent passed with it.
    TallowinKit::CoordinationEvent reply;
    reply.type = QStringLiteral("agent.message");
    reply.source = QStringLiteral("coder");
    replies.observe({reply}, {DiscussionAgent {.agentId = "coder", .displayName = "Coder"}},
                    std::nullopt);
    ASSERT_TRUE(replies.hasOccurred());
    EXPECT_TRUE(model->attachCueWanted());
    // Built with no reader and no upload action, and over the same milestones, so the reply has
    // been seen here too. Only the missing upload keeps the cue away.
    ComposerViewModel noUpload({clock, working, steps, teams, sent, replies, overlays},
                               [this](const QList<ArtifactRef> &refs) { sends.append(refs); });
    EXPECT_FALSE(noUpload.attachCueWanted());
}

// With TALLOWIN_SCREENSHOT_DIR set, saves the composer's states in light and dark.
TEST_F(Composer, Screenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Without the folder the test is reported as skipped and not as passed.
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    Theme theme {*qApp};
    Deferred<std::optional<QByteArray>> reads;
    build([&reads](QString path) { return reads.wait(QFileInfo(path).fileName()); });
    steps.lists = {recipe("review", "Review", 4), recipe("plan", "Plan", 1),
                   recipe("ship-it", "Ship it", 3)};
    widget->setAutoFillBackground(true);
    widget->setContentsMargins(12, 12, 12, 12);
    widget->resize(640, 120);
    int width = 640;
    // Saves the composer's present state once per scheme, so shoot("chips") writes
    // composer-chips-light.png and composer-chips-dark.png. The width is captured by reference:
    // changing the variable changes the next picture.
    const auto shoot = [&](const QString &name) {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            widget->setPalette(Theme::paletteFor(scheme));
            settle();
            TestSupport::processEventsFor(std::chrono::milliseconds(50));
            // The height hint is right only after the layout has taken in the widgets rebuilt for
            // this state and scheme, so the composer is resized after settling and before the
            // picture is taken.
            widget->layout()->activate();
            widget->resize(width, widget->sizeHint().height());
            TestSupport::processEventsFor(std::chrono::milliseconds(200));
            const QString file = QStringLiteral("composer-") + name
                + (scheme == ColorScheme::Dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(file))) << file.toStdString();
        }
    };
    shoot("empty");
    model->setText("Ask @Codex and @Code Reviewer to check the import");
    shoot("chips");
    model->setText("Hi @co");
    shoot("mention-card");
    model->setText("/");
    shoot("steps-card");
    model->setText(QString());
    chosen.clear();
    for (const QString name :
         {"plan.md", "huge.mov", "report.pdf", "photo.png", "data.csv", "notes.txt"})
        chosen.append(QUrl::fromLocalFile("/files/" + name));
    // The steps below leave the six files in six different states, two being worked on at a time.
    // plan.md is uploaded and huge.mov cannot be read, which lets report.pdf and photo.png start;
    // report.pdf fails to upload, which lets data.csv start. At the end photo.png is uploading,
    // data.csv is being read and notes.txt still waits.
    QTest::mouseClick(find<QAbstractButton>("composer.attach"), Qt::LeftButton);
    reads.complete("plan.md", QByteArray(3200, 'p'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting("plan.md"); }));
    reads.complete("huge.mov", std::nullopt);
    uploads.complete("plan.md", ArtifactRef {"obj_p", "plan.md", "text/markdown", 3200, "other"});
    // Each wait makes sure that the freed place has been taken by the next file; a read can be
    // completed only after it has started.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reads.isWaiting("photo.png"); }));
    reads.complete("report.pdf", QByteArray(180000, 'r'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting("report.pdf"); }));
    uploads.complete("report.pdf", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reads.isWaiting("data.csv"); }));
    reads.complete("photo.png", QByteArray(2400000, 'i'));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting("photo.png"); }));
    model->setText("Files for the review");
    width = 1100;
    shoot("strip");
    width = 640;
    model->attachments().reset();
    working.stop("codex", "p1", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    working.stop("ada", "p2", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    model->setText("Stop and summarise what you have");
    shoot("stop");
    model->setSending(true);
    shoot("sending");
    theme.setSchemeOverride(std::nullopt);
}

TEST(ComposerPresence, AnAgentNotExactlyOnlineIsGreyWithItsLastSeenCaption)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    DiscussionAgent shouting = rosterAgent(
        "a", "A", {.rowId = "a", .kind = "claude", .status = "online", .avatarColor = "#8B5CF6"});
    // The comparison is exact: "Online" with a capital is not "online". The agent is therefore
    // treated as away and captioned from its last-seen time, 09:58 against 10:00, as "Active 2m
    // ago".
    shouting.effectiveStatus = QStringLiteral("Online");
    shouting.lastSeenAt = QStringLiteral("2026-03-02T09:58:00Z");
    // Names the composer's own function for the state it lists an agent in, so the captions and
    // colours below are checked with the state the composer would use.
    const auto listed = &ComposerWidget::listedState;
    EXPECT_EQ(composerPresenceCaption(shouting, listed(shouting), now), "Active 2m ago");
    QWidget widget;
    const DiscussionAgent online = rosterAgent(
        "b", "B", {.rowId = "b", .kind = "claude", .status = "online", .avatarColor = "#8B5CF6"});
    EXPECT_NE(composerPresenceColor(shouting, listed(shouting), now, &widget),
              composerPresenceColor(online, listed(online), now, &widget));
    DiscussionAgent never = rosterAgent(
        "c", "C", {.rowId = "c", .kind = "claude", .status = "offline", .avatarColor = "#8B5CF6"});
    // With neither a status nor a last-seen time there is nothing to count from, so the caption is
    // the plain "Offline".
    never.effectiveStatus.reset();
    EXPECT_EQ(composerPresenceCaption(never, listed(never), now), "Offline");
    EXPECT_EQ(composerPresenceCaption(online, listed(online), now), "Online");
    // Its one state has the last word: listed online while its CLI still starts, it is waking.
    EXPECT_EQ(composerPresenceCaption(online, AgentLiveState::Starting, now), "Waking\u2026");
    // A waking agent's dot has the same colour as that of one not online, although its own status
    // says "online".
    EXPECT_EQ(composerPresenceColor(online, AgentLiveState::Starting, now, &widget),
              composerPresenceColor(shouting, listed(shouting), now, &widget));
}

} // namespace

} // namespace composer_widget_test
