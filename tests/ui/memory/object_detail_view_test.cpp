// The object page against the stand-in, with the file screens' double: its phases and tabs, the
// actions menu and the delete dialogs, the trust rows and details, discussing an excerpt, the
// context tab and the link sheet, each driven by the person's clicks and keys.
#include "artifact_pages_double.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_service.h"
#include "discussion/object_naming_store.h"
#include "fault_script.h"
#include "memory/object_detail_view_model.h"
#include "memory_workspace.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "relationships.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/artifacts/edit_object_sheet.h"
#include "ui/kit/controls.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/skeletons.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/memory/link_object_sheet.h"
#include "ui/memory/object_context_tab.h"
#include "ui/memory/object_detail_view.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_detail_view_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using Tab = ObjectArtifact::Tab;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class ObjectPageTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // The cloud is asserted first because the seeding dereferences it. A fatal failure here makes
    // gtest skip the test body but still run TearDown, which then finds page and model null.
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        window.resize(1100, 760);
        host = new TWDialogHost(dialogs, &window, 1, help);
        memory = TestSupport::MemoryWorkspace::seed(*cloud, ws, *client);
        namings.configure(client.get(), ws);
    }

    // The page is built on the model, so it goes first. Both go here, while the window, stores and
    // services they were given still exist, since the fixture's members are destroyed only after
    // TearDown. Deleting null does nothing, so a test that never called show() is fine.
    void TearDown() override
    {
        delete page;
        delete model;
    }

    // The page of an object shown in the window, its first load ended.
    ObjectDetailView *show(const QString &id)
    {
        // A second show() in one test replaces the page and its model, so pointers taken from the
        // earlier page dangle afterwards. The recording lists are not emptied and go on growing.
        delete page;
        delete model;
        model = new ObjectDetailViewModel(
            *client, ws, id,
            ObjectDetailViewModel::Neighbours {
                [this](QString workspace, QString object) {
                    // The model reaches file contents and names through these two functions. The
                    // prefetch matters to the excerpt test: loading a page can already make a
                    // related room's name known.
                    return discussions.artifactContent(std::move(workspace), std::move(object));
                },
                [this](const QStringList &ids) { namings.prefetch(ids); }},
            &window);
        // In place of a real conversation the page gets a plain label. The call is recorded as
        // "workspace/object", and the callback is kept so that a test can play the part of a
        // conversation opening an object.
        ObjectPageServices services {prefill,
                                     MemoryNames {namings, roster},
                                     dialogs,
                                     files,
                                     clock,
                                     [this](const QString &workspace, const QString &object,
                                            std::function<void(const QString &)> onOpen,
                                            QWidget *parent) -> QWidget * {
                                         conversations << workspace + "/" + object;
                                         openFromConversation = std::move(onOpen);
                                         return new QLabel("conversation", parent);
                                     }};
        page = new ObjectDetailView(
            *model, services,
            ObjectDetailView::Actions {[this](const QString &id) { opened << id; },
                                       [this](const QString &id) { graphs << id; },
                                       [this](const QString &id) { rooms << id; }},
            &window);
        // No layout is set up for the page here, so its size is copied from the window. It is also
        // shown explicitly: on a second call the window is already visible, and a child added to a
        // visible widget stays hidden until it is shown itself.
        page->resize(window.size());
        window.show();
        page->show();
        // The object and its artifact have separate phases, and the page is settled only when
        // neither is loading. This is an EXPECT because gtest's ASSERT macros return without a
        // value, which a function returning a pointer cannot do.
        EXPECT_TRUE(waitUntil([&] {
            return model->phase().kind != ObjectDetailViewModel::Phase::Case::Loading
                && model->artifactPhase().kind
                != ObjectDetailViewModel::ArtifactPhase::Case::Loading;
        }));
        // The relationships of the load have been asked for and answered.
        TestSupport::processEventsFor(50ms);
        return page;
    }

    // The loop runs until segmentButton gives null, so it reads however many tabs there are
    // without knowing their count.
    QStringList tabLabels() const
    {
        QStringList labels;
        for (int i = 0; QAbstractButton *segment = page->tabControl()->segmentButton(i); ++i)
            labels << segment->text();
        return labels;
    }

    // The index is the position on the control, not the Tab value: 0 is File, 1 Discussion and 2
    // Context. Position 2 exists only while the object has connections, so tests that use it need
    // a connected object.
    void clickTab(int index)
    {
        QTest::mouseClick(page->tabControl()->segmentButton(index), Qt::LeftButton);
    }

    // Goes the person's way: opens the menu, finds the action by its object name and clicks the
    // middle of its row. The menu must be visible first, as the click is aimed at the place where
    // the action is laid out.
    void chooseFromMenu(const QString &action)
    {
        QTest::mouseClick(page->actionsButton(), Qt::LeftButton);
        QMenu *menu = page->actionsMenu();
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QAction *item = menu->findChild<QAction *>(action);
        ASSERT_TRUE(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // Null while no dialog is on screen. The request in the dialog center and the card in the host
    // are separate things, so tests wait for the card before pressing its button.
    TWDialogCard *card() const { return host->scrim() ? host->scrim()->card() : nullptr; }

    QString objectPath(const QString &id) const
    {
        return "/api/workspaces/" + ws + "/objects/" + id;
    }

    TWDialogCenter dialogs;
    NoHelpLinks help;
    QWidget window;
    TWDialogHost *host = nullptr;
    // Members are constructed in the order they are declared, so this must stay above files, which
    // is built on it. The same goes for rosterParts and roster. The clock and the client come from
    // the base class and are ready before any of them.
    ShimmerClock shimmer {clock};
    TestSupport::RecordingArtifactPages files {shimmer};
    ComposerPrefill prefill;
    ObjectNamingStore namings {clock};
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    DiscussionService discussions {*client};
    TestSupport::MemoryWorkspace memory;
    ObjectDetailViewModel *model = nullptr;
    ObjectDetailView *page = nullptr;
    // What the page handed to its callbacks, in order. Tests compare whole lists, so a callback
    // that ran twice fails as surely as one that never ran.
    QStringList opened;
    QStringList graphs;
    QStringList rooms;
    QStringList conversations;
    std::function<void(const QString &)> openFromConversation;
};

TEST_F(ObjectPageTest, AFileShowsItsPageAndTheTabsFollowTheConnectedCount)
{
    // The connected count alone decides about Context: 0 gives two tabs, 1 already gives three.
    EXPECT_EQ(ObjectDetailView::tabsFor(0), (QList<Tab> {Tab::Overview, Tab::Discussion}));
    EXPECT_EQ(ObjectDetailView::tabsFor(1),
              (QList<Tab> {Tab::Overview, Tab::Discussion, Tab::Context}));
    // A new upload is needed because the seeded file already has four connections and would show
    // Context from the start.
    const QString lone = uploadArtifact("lone.md", "text/markdown", "# Lone");
    show(lone);
    EXPECT_EQ(page->phases()->currentWidget()->objectName(), "objectPage.file");
    EXPECT_EQ(tabLabels(), QStringList({"File", "Discussion"}));
    ASSERT_TRUE(files.lastFileView());
    EXPECT_EQ(files.lastFileView()->refs.last().filename, "lone.md");
    EXPECT_EQ(files.lastFileView()->phases.last(),
              ObjectDetailViewModel::ArtifactPhase::textPreview("# Lone", false));
    const auto bytes = runTask(files.lastFileView()->loadBytes());
    ASSERT_TRUE(bytes && *bytes);
    EXPECT_EQ(**bytes, "# Lone") << "the file page's loader is the model's";

    // A link made elsewhere, then the refresh: Context joins the tabs.
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, lone, memory.plan,
                                                         "references");
    ASSERT_TRUE(runTask(model->refreshRelationships()));
    EXPECT_EQ(tabLabels(), QStringList({"File", "Discussion", "Context"}));
    clickTab(2);
    EXPECT_EQ(page->selectedTab(), Tab::Context);
    // The relationships fail on the next refresh: Context goes, and File shows.
    cloud->faults().add(
        Fault::status(500, "x", "x").on("GET", "/api/workspaces/" + ws + "/relationships"));
    // The check passes although the request is answered with 500, so it says that the refresh ran
    // to its end, not that it succeeded. The failure shows in the tabs below.
    ASSERT_TRUE(runTask(model->refreshRelationships()));
    EXPECT_EQ(tabLabels(), QStringList({"File", "Discussion"}));
    EXPECT_EQ(page->selectedTab(), Tab::Overview);
}

TEST_F(ObjectPageTest, TheDiscussionTabIsBuiltAnewEachTimeItShows)
{
    show(memory.file);
    clickTab(1);
    ASSERT_TRUE(page->discussion());
    EXPECT_EQ(conversations, QStringList({ws + "/" + memory.file}));
    // Calls what the page gave the conversation, as a click on a mentioned object would. The id
    // must come out of the page's own open action.
    openFromConversation("obj_mentioned");
    EXPECT_EQ(opened, QStringList({"obj_mentioned"}));
    // A QPointer turns null when its widget is destroyed, so the check below proves that the
    // conversation was deleted and not merely hidden.
    QPointer<QWidget> first = page->discussion();
    clickTab(0);
    EXPECT_FALSE(first) << "dropped when another tab shows";
    clickTab(1);
    EXPECT_EQ(conversations.size(), 2);
}

// The name becomes the test's suffix, so it must be unique and made of letters and digits. The
// type is stored in the cloud exactly as written, capitals included.
struct ElsewhereCase
{
    const char *name;
    const char *type;
    const char *message;
};

class ObjectPageElsewhere
    : public ObjectPageTest
    , public testing::WithParamInterface<ElsewhereCase>
{
};

TEST_P(ObjectPageElsewhere, AnObjectThatIsNoFileShowsItsTextAndSaysWhereItLives)
{
    // The body carries a line break and tags on purpose: both must come out of the text view as
    // they went in.
    const QString id
        = seedObject(GetParam().type, "Thing", QJsonObject {{"body", "First line\n<b>second</b>"}});
    show(id);
    ASSERT_EQ(page->phases()->currentWidget(), page->notAFilePage());
    const QList<TWText *> texts = page->notAFilePage()->findChildren<TWText *>();
    QStringList shown;
    for (const TWText *text : texts)
        shown << text->text();
    EXPECT_TRUE(shown.contains("Thing")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(GetParam().message)))
        << shown.join('|').toStdString();
    // The general wording must not stand beside the specific one for a type that has its own.
    EXPECT_FALSE(shown.contains("Only files open here.")) << shown.join('|').toStdString();
    auto *text = page->notAFilePage()->findChild<SelectableTextView *>("objectPage.notAFile.text");
    ASSERT_TRUE(text && text->isVisible());
    EXPECT_EQ(text->toPlainText(), "First line\n<b>second</b>") << "as plain text";
}

// The two Task rows differ only in case and expect the same sentence, so the type is matched
// whatever its capitals. "architecture_decision" reads as "decision", and "work_package" is a
// room. "Artifact" with a capital lands on the page for objects that are no file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectPageElsewhere,
    testing::Values(ElsewhereCase {"Task", "task", "Tasks live on their room's board."},
                    ElsewhereCase {"TaskInCapitals", "Task", "Tasks live on their room's board."},
                    ElsewhereCase {"Room", "work_package", "Rooms open from the sidebar."},
                    ElsewhereCase {"Decision", "architecture_decision",
                                   "This decision lives in the chat that produced it."},
                    ElsewhereCase {"ArtifactInCapitals", "Artifact",
                                   "This artifact lives in the chat that produced it."}),
    [](const testing::TestParamInfo<ElsewhereCase> &info) { return info.param.name; });

// A fact's page shows its value as a person reads it: the person's own value as it is, a
// structured one in plain words, one the program keeps as its sentence; never raw JSON, and never
// only where the fact lives.
struct FactPageCase
{
    const char *name;
    // Used twice when seeding, as the object's title and as the "key" in its content.
    const char *key;
    // Either a JSON value of its own or, for the coordinator, a string that itself holds JSON
    // text. The page has to read both.
    QJsonValue value;
    const char *shown;
    // Where the page says it lives: the program's own facts are the program's, as the object
    // lists say ("from Dizuri").
    const char *lives;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a parameter is printed as its raw bytes, which include pointers and tell
// nothing about the case.
void PrintTo(const FactPageCase &row, std::ostream *out)
{
    *out << row.name;
}

class FactPage
    : public ObjectPageTest
    , public testing::WithParamInterface<FactPageCase>
{
};

TEST_P(FactPage, ShowsTheFactsValueAsAPersonReadsIt)
{
    // Set before the page loads, so that the coordinator "milo" can be read as "Milo". The other
    // two cases do not depend on it.
    roster.setAgents({rosterAgent("milo", "Milo")});
    const QString id = seedObject(
        "fact", GetParam().key, QJsonObject {{"key", GetParam().key}, {"value", GetParam().value}});
    show(id);
    ASSERT_EQ(page->phases()->currentWidget(), page->notAFilePage());
    auto *text = page->notAFilePage()->findChild<SelectableTextView *>("objectPage.notAFile.text");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->toPlainText().toStdString(), GetParam().shown);
    QStringList notices;
    for (const TWText *each : page->notAFilePage()->findChildren<TWText *>())
        notices << each->text();
    EXPECT_TRUE(notices.contains(GetParam().lives)) << notices.join('|').toStdString();
    TestSupport::saveShot(TestSupport::grabAsPainted(&window),
                          QStringLiteral("texts-fact-page-")
                              + QString::fromLatin1(GetParam().name));
}

// An object is written as "name: value" pairs joined by semicolons, so region "eu" and replicas 3
// give "region: eu; replicas: 3". In the last case the roster turns "milo" into "Milo", while
// "wp_gone" has no name to show and becomes "a room". That key also marks the fact as the
// program's own, which changes the line about where it lives.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactPage,
    testing::Values(
        FactPageCase {"ATextOfThePersons", "deploy-target", QJsonValue("staging"), "staging",
                      "This fact lives in the chat that produced it."},
        FactPageCase {"AStructuredValue", "deploy-plan",
                      QJsonObject {{"region", "eu"}, {"replicas", 3}}, "region: eu; replicas: 3",
                      "This fact lives in the chat that produced it."},
        FactPageCase {"ARoomsCoordinator", "room-coordinator:wp_gone",
                      QJsonValue(R"({"coordinator":"milo","reason":"seed","room":"wp_gone",)"
                                 R"("set_at":"","set_by":"","v":1})"),
                      "Milo coordinates a room",
                      "This fact came from Dizuri. It lives in Memory."}),
    [](const testing::TestParamInfo<FactPageCase> &info) { return std::string(info.param.name); });

TEST_F(ObjectPageTest, DeletingAsksFirstDisablesTheMenuWhileSavingAndEndsNotFound)
{
    show(memory.file);
    // Holds back the reply so that the saving state lasts long enough to be checked. Without the
    // gate the answer could arrive before the menu button is looked at. Deleting goes out as a
    // PATCH of the object, so the fault has to name that method.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("PATCH", objectPath(memory.file)));
    chooseFromMenu("objectPage.delete");
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
    EXPECT_EQ(dialogs.request()->spec.key, "deleteMemory");
    EXPECT_EQ(dialogs.request()->spec.title, "Delete this memory?");
    EXPECT_EQ(card()->primaryButton()->text(), "Delete memory");
    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->isSaving(); }));
    EXPECT_FALSE(page->actionsButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !model->isSaving(); }));
    EXPECT_TRUE(page->actionsButton()->isEnabled());
    EXPECT_EQ(page->phases()->currentWidget()->objectName(), "objectPage.notFound");
    // The page saying "not found" is not enough: the object must be gone from the cloud's own
    // lookup too.
    EXPECT_EQ(cloud->state().area<LocalCloud::MemoryObjects>().find(ws, memory.file), nullptr);
}

TEST_F(ObjectPageTest, EditSavesACorrectedTitleAndBodyAsATrustedChange)
{
    show(memory.file);
    chooseFromMenu("objectPage.edit");
    ASSERT_TRUE(waitUntil([&] { return page->editSheet() && page->editSheet()->isVisible(); }));
    EditObjectSheet *sheet = page->editSheet();
    EXPECT_EQ(sheet->titleField()->text(), "release-notes.md");
    // Selecting everything makes the typed text replace the old title. The spaces typed at both
    // ends are there to be trimmed, as the stored title below has none.
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), "  Release notes, corrected  ");
    sheet->bodyEditor()->setFocus();
    QTest::keyClicks(sheet->bodyEditor(), "What shipped.");
    // In the body Return is a line break, not a save as it is in the title field. The stored body
    // therefore ends with the newline, so unlike the title it is not trimmed.
    QTest::keyClick(sheet->bodyEditor(), Qt::Key_Return);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->editSheet(); }));
    const QJsonObject *stored
        = cloud->state().area<LocalCloud::MemoryObjects>().find(ws, memory.file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("title").toString(), "Release notes, corrected");
    EXPECT_TRUE(
        stored->value("content").toObject().value("body").toString().endsWith("What shipped.\n"));
    // The file's facts stay with the corrected content.
    EXPECT_EQ(stored->value("content").toObject().value("filename").toString(), "release-notes.md");
    const QJsonObject metadata = stored->value("metadata").toObject();
    EXPECT_EQ(metadata.value("source").toString(), "native");
    EXPECT_EQ(metadata.value("verification").toObject().value("status").toString(), "valid");
    // The page is not loaded again here, so the model itself has to take over the corrected title.
    EXPECT_EQ(model->phase().object->title, "Release notes, corrected");
}

TEST_F(ObjectPageTest, AFailedCorrectionKeepsTheSheetOpenWithTheTexts)
{
    show(memory.file);
    chooseFromMenu("objectPage.edit");
    ASSERT_TRUE(waitUntil([&] { return page->editSheet() && page->editSheet()->isVisible(); }));
    // Only the PATCH fails, so the page and the sheet load normally and just the save is refused.
    cloud->faults().add(Fault::status(500, "boom", "down").on("PATCH", objectPath(memory.file)));
    EditObjectSheet *sheet = page->editSheet();
    sheet->titleField()->setFocus();
    QTest::keyClicks(sheet->titleField(), " v2");
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->actionError().has_value(); }));
    // Waited for apart from the error, as the two need not change at the same moment. An enabled
    // button means that the person can try again.
    ASSERT_TRUE(waitUntil([&] { return sheet->saveButton()->isEnabled(); }));
    // The same pointer shows that the sheet was kept and not built anew, which is why the typed
    // text is still in it.
    EXPECT_EQ(page->editSheet(), sheet);
    EXPECT_EQ(sheet->titleField()->text(), "release-notes.md v2");
}

TEST_F(ObjectPageTest, ARefusedDeletionShowsCouldntSaveUntilDone)
{
    show(memory.file);
    cloud->faults().add(Fault::status(409, "locked", "This memory is locked.")
                            .on("PATCH", objectPath(memory.file)));
    chooseFromMenu("objectPage.delete");
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    // Two dialogs follow each other, so the key is compared too: hasRequest() alone could still
    // mean the question about deleting. It is tested first because request() is dereferenced right
    // after.
    ASSERT_TRUE(waitUntil(
        [&] { return dialogs.hasRequest() && dialogs.request()->spec.key == "objectSaveFailed"; }));
    EXPECT_EQ(dialogs.request()->spec.title, "Couldn't save");
    EXPECT_EQ(dialogs.request()->spec.body, "This memory is locked.");
    EXPECT_EQ(page->phases()->currentWidget()->objectName(), "objectPage.file") << "kept";
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    // Closing the dialog also clears the model's error. An error left in place could bring the
    // same dialog back.
    EXPECT_FALSE(model->actionError());
    EXPECT_FALSE(dialogs.hasRequest()) << "not back until the next failure";
}

TEST_F(ObjectPageTest, ViewGraphHandsOverTheLoadedObject)
{
    show(memory.file);
    chooseFromMenu("objectPage.viewGraph");
    // Exactly one id, so the action ran once and for the object that the page had loaded.
    EXPECT_EQ(graphs, QStringList({memory.file}));
}

TEST_F(ObjectPageTest, TrustRowsOpenTheirObjectAndDetailsShowTheHistoryWhenOpened)
{
    show(memory.file);
    // The relationships' answer can come after the page's first wait on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return page->trustRows().size() == 1; }))
        << page->trustRows().size() << " trust rows";
    QTest::mouseClick(page->trustRows().first(), Qt::LeftButton, {}, QPoint(200, 8));
    EXPECT_EQ(opened, QStringList({memory.flagged}));
    EXPECT_FALSE(page->provenanceRows()->isVisible()) << "the disclosure starts closed";
    QTest::mouseClick(page->detailsToggle(), Qt::LeftButton);
    ASSERT_TRUE(page->provenanceRows()->isVisible());
    QStringList rows;
    // Only direct children are rows. A search through all descendants would also count the widgets
    // inside each row, and the size check below would fail.
    for (const QWidget *row :
         page->provenanceRows()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        rows << row->accessibleName();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0).startsWith("save memory · Claude, agent-7")) << rows.at(0).toStdString();
    EXPECT_TRUE(rows.at(1).startsWith("Edited in app, ")) << rows.at(1).toStdString();

    show(memory.plan);
    show(uploadArtifact("plain.md", "text/markdown", "x"));
    EXPECT_TRUE(page->trustRows().isEmpty());
}

// An excerpt has two possible targets: a related room when its name is known, otherwise the
// object's own conversation. The test takes the second path first, then makes the name known and
// repeats it.
TEST_F(ObjectPageTest, AnExcerptGoesToTheFirstRelatedRoomWhenItsNamingIsKnown)
{
    show(memory.file);
    // Not resolved yet: no room, so the object's own conversation takes it.
    namings.reset();
    // Loading the page had already asked for the related names, so without the reset above the
    // room could be known by now and the excerpt would go there.
    files.lastFileView()->discuss("groups what the AI remembers");
    EXPECT_TRUE(rooms.isEmpty());
    EXPECT_EQ(page->selectedTab(), Tab::Discussion);
    ASSERT_TRUE(page->discussion());
    // The first quoted line names the file and its id, then comes the excerpt, each line with its
    // own "> ". The blank line at the end closes the quote, so what the person types next is not
    // part of it.
    const QString quote
        = "> from release-notes.md (" + memory.file + ")\n> groups what the AI remembers\n\n";
    EXPECT_EQ(prefill.pending(ws).value(memory.file), quote);
    // A second excerpt replaces the first.
    files.lastFileView()->discuss("Files open");
    EXPECT_TRUE(prefill.pending(ws).value(memory.file).contains("> Files open"));

    ASSERT_TRUE(runTask(namings.resolve(memory.room)));
    // The first excerpt switched to Discussion. Going back to File is what lets the last check
    // show that this time the tab stays where it is.
    clickTab(0);
    files.lastFileView()->discuss("Files open with their provenance");
    EXPECT_EQ(rooms, QStringList({memory.room}));
    EXPECT_TRUE(
        prefill.pending(ws).value(memory.room).contains("> Files open with their provenance"));
    EXPECT_EQ(page->selectedTab(), Tab::Overview) << "the room opens instead";
}

TEST_F(ObjectPageTest, TitlesRelationTypesAndServerTextsStayPlainText)
{
    // The title and the relationship type both carry tags. The type still counts as a
    // contradiction and gives a conflict row, added to the one that the seeded file already has.
    const QString marked = seedObject("note", "<b>Bold</b> & <i>co</i>");
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, marked, memory.file,
                                                         "<u>contradicts</u>");
    show(memory.file);
    ASSERT_EQ(page->trustRows().size(), 2);
    auto *warning = page->trustRows().last()->findChild<TWText *>();
    // With Qt's automatic text format a title like this would be taken for HTML and drawn in bold
    // with its tags gone.
    EXPECT_EQ(warning->textFormat(), Qt::PlainText);
    EXPECT_EQ(warning->text(), "Conflicts with <b>Bold</b> & <i>co</i>");
    clickTab(2);
    EXPECT_EQ(page->contextTab()->edgeRows().last()->accessibleName(),
              "<b>Bold</b> & <i>co</i>, <u>contradicts</u> this object");

    // The reason a server gives is foreign text as well. Read as markup, this one would put a
    // working link on the failure page.
    cloud->faults().add(Fault::status(500, "x", "<a href=\"x\">Retry</a> later")
                            .on("GET", objectPath(memory.plan)));
    show(memory.plan);
    QStringList shown;
    for (const TWText *text : page->phases()->currentWidget()->findChildren<TWText *>()) {
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        shown << text->text();
    }
    EXPECT_TRUE(shown.contains("<a href=\"x\">Retry</a> later")) << shown.join('|').toStdString();
}

TEST_F(ObjectPageTest, TheContextTabGroupsRelatedKnowledgeAndOpensIt)
{
    show(memory.file);
    clickTab(2);
    ObjectContextTab *context = page->contextTab();
    EXPECT_EQ(context->countLine()->text(), "4 connected");
    EXPECT_FALSE(context->emptyLine()->isVisible());
    ASSERT_EQ(context->edgeRows().size(), 4);
    // The second of the four rows is the room that the file belongs to. Its accessible name is the
    // other object's title followed by the relation.
    ContextEdgeRow *room = context->edgeRows().at(1);
    EXPECT_EQ(room->accessibleName(), "Ship the beta, This object belongs to");
    // The blank part between the texts and the chevron opens it too.
    QTest::mouseClick(room, Qt::LeftButton, {}, QPoint(room->width() - 40, room->height() / 2));
    EXPECT_EQ(opened, QStringList({memory.room}));
}

TEST(ObjectContextTexts, CountsAndRelationPhrases)
{
    EXPECT_EQ(ObjectContextTab::countText(1), "1 connected");
    EXPECT_EQ(ObjectContextTab::countText(12), "12 connected");
    // Outgoing relations begin with "This object", incoming ones end with "this object".
    // Underscores become spaces and capitals are lowered, so "derived_from_source" reads as
    // "derived from source" and "SUPERSEDES" as "supersedes".
    EXPECT_EQ(ObjectContextTab::relationPhrase(
                  {"e", "o", "t", "derived_from_source", RelatedEdge::Direction::Outgoing}),
              "This object derived from source");
    EXPECT_EQ(ObjectContextTab::relationPhrase(
                  {"e", "o", "t", "SUPERSEDES", RelatedEdge::Direction::Incoming}),
              "supersedes this object");
    ObjectContextTab tab([](const QString &) {}, [] {});
    tab.setContext({}, 3);
    // This tab is never shown, so isVisible() would be false for all its parts. isHidden() tells
    // only whether a part was hidden explicitly.
    EXPECT_FALSE(tab.countLine()->isHidden());
    EXPECT_FALSE(tab.emptyLine()->isHidden()) << "no groups: the empty text, the count still";
    tab.setContext({}, 0);
    EXPECT_TRUE(tab.countLine()->isHidden());
}

TEST(LinkSheetTexts, TheSentenceAndTypeLabels)
{
    EXPECT_EQ(LinkObjectSheet::sentence("Release plan", "Budget", "supports", false),
              "Release plan supports Budget");
    EXPECT_EQ(LinkObjectSheet::sentence("Release plan", "Budget", "supports", true),
              "Budget supports Release plan");
    // Without a title the source is called "This object" at the start of the sentence and "this
    // object" at its end.
    EXPECT_EQ(LinkObjectSheet::sentence(std::nullopt, "Budget", "references", false),
              "This object references Budget");
    EXPECT_EQ(LinkObjectSheet::sentence(std::nullopt, "Budget", "references", true),
              "Budget references this object");
    QStringList labels;
    for (const QString &type : LinkObjectSheet::relationshipTypes())
        labels << LinkObjectSheet::typeLabel(type);
    // The order matters as well as the wording: the sheet's type control is clicked by position in
    // a test below, where segment 1 is "Contradicts".
    EXPECT_EQ(labels, QStringList({"Supports", "Contradicts", "References", "Supersedes"}));
}

TEST_F(ObjectPageTest, TheLinkSheetExcludesTheSourceSwapsWhenReversedAndCreatesOnReturn)
{
    show(memory.file);
    clickTab(2);
    QTest::mouseClick(page->contextTab()->linkButton(), Qt::LeftButton);
    LinkObjectSheet *sheet = page->linkSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(460, 540));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    GraphRootPicker *picker = sheet->picker();
    ASSERT_TRUE(
        waitUntil([&] { return picker->model().phase() == GraphObjectPickerModel::Phase::Ready; }));
    EXPECT_EQ(picker->model().excluding(), QSet<QString>({memory.file}));
    // The source's own title contains "release", so an empty list shows that it was left out and
    // not that nothing matched.
    QTest::keyClicks(picker->searchField()->field(), "release");
    EXPECT_EQ(picker->list()->count(), 0) << "the source is never offered";
    picker->searchField()->field()->clear();
    QTest::keyClicks(picker->searchField()->field(), "keyring");
    ASSERT_EQ(picker->list()->count(), 1);
    // An item's rectangle is in the coordinates of the list's viewport, which is also the widget
    // that takes the mouse, so the click goes there and not to the list.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {},
                      picker->list()->visualItemRect(picker->list()->item(0)).center());
    ASSERT_TRUE(sheet->target());
    EXPECT_EQ(sheet->sentenceLine()->text(),
              "release-notes.md references Store sessions in the keyring");
    // A checkbox reacts on its indicator and label, and the middle of a wide one can miss both.
    // Eight pixels from the left edge is on the indicator.
    QTest::mouseClick(sheet->reverseBox(), Qt::LeftButton, {},
                      QPoint(8, sheet->reverseBox()->height() / 2));
    EXPECT_EQ(sheet->sentenceLine()->text(),
              "Store sessions in the keyring references release-notes.md");
    QTest::mouseClick(sheet->typeControl()->segmentButton(1), Qt::LeftButton);
    // Back and a new pick keep the type and the direction.
    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->target());
    // Going back keeps the search text, so "keyring" still narrows the list to the one row.
    ASSERT_EQ(picker->list()->count(), 1);
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {},
                      picker->list()->visualItemRect(picker->list()->item(0)).center());
    EXPECT_EQ(sheet->type(), "contradicts");
    EXPECT_TRUE(sheet->reverseBox()->isChecked());

    // The first attempt fails and the sheet stays; Return tries again.
    const QString made = "/api/workspaces/" + ws + "/relationships";
    // The fault answers one request and is then used up, which is why the second Return below
    // succeeds.
    cloud->faults().add(Fault::status(500, "x", "x").on("POST", made));
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->errorLine()->isVisibleTo(sheet); }));
    EXPECT_EQ(sheet->errorLine()->text(), LinkObjectSheet::failureText);
    EXPECT_EQ(page->linkSheet(), sheet);
    QPointer<LinkObjectSheet> alive(sheet);
    QTest::keyClick(sheet, Qt::Key_Return);
    // The four seeded connections and the new one.
    ASSERT_TRUE(waitUntil([&] { return model->connectedCount() == 5; }));
    EXPECT_FALSE(page->linkSheet()) << "closed after the link was made";
    // Both attempts are in the log, so it is searched from the end to find the one that succeeded.
    // If no POST is found the empty object fails the comparison below.
    const QJsonObject sent = [&] {
        for (qsizetype i = cloud->received().size() - 1; i >= 0; --i) {
            if (cloud->received().at(i).method == "POST" && cloud->received().at(i).path == made)
                return QJsonDocument::fromJson(cloud->received().at(i).body).object();
        }
        return QJsonObject();
    }();
    // The file was the source when the sheet opened. Reversed, the picked memory becomes the
    // source and the file the target.
    EXPECT_EQ(sent,
              (QJsonObject {{"source_object_id", memory.trusted},
                            {"target_object_id", memory.file},
                            {"type", "contradicts"}}))
        << "reversed: the ends swapped";
    EXPECT_EQ(page->contextTab()->countLine()->text(), "5 connected");
}

TEST_F(ObjectPageTest, EscapeCancelsTheSheetAndALinkOutlivingItStillRefreshesThePage)
{
    show(memory.file);
    page->showLinkSheet();
    LinkObjectSheet *sheet = page->linkSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->picker()->list()->count() > 0; }));
    QTest::mouseClick(
        sheet->picker()->list()->viewport(), Qt::LeftButton, {},
        sheet->picker()->list()->visualItemRect(sheet->picker()->list()->item(0)).center());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(page->linkSheet());
    // A target was picked but never confirmed, so Escape must not have sent anything.
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + ws + "/relationships"), 0);

    // A link still being made when the person cancels: the page still hears of it.
    page->showLinkSheet();
    sheet = page->linkSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->picker()->list()->count() > 0; }));
    QTest::mouseClick(
        sheet->picker()->list()->viewport(), Qt::LeftButton, {},
        sheet->picker()->list()->visualItemRect(sheet->picker()->list()->item(0)).center());
    // Keeps the link in the making while the sheet is closed. With an immediate reply the sheet
    // would close by itself and the cancel would not be tested.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/relationships"));
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->createButton()->isEnabled()) << "saving";
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return cloud->countReceived("POST", "/api/workspaces/" + ws + "/relationships") == 1;
    }));
    // The first request has arrived. This pause gives a second one, if Return had sent it, time to
    // arrive before the count is checked again.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + ws + "/relationships"), 1)
        << "Return does nothing while saving";
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(page->linkSheet());
    // Lets the closing of the sheet run its course before the reply is released, so the answer
    // comes when the sheet is no longer there to receive it.
    TestSupport::processEventsFor(50ms);
    gate->open();
    // The count rises from four to five without the sheet, so the refresh does not depend on it
    // staying open.
    ASSERT_TRUE(waitUntil([&] { return model->connectedCount() == 5; }));
}

} // namespace

} // namespace object_detail_view_test
