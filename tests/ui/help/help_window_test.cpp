// The help window over a corpus written for each test: its first page, the sections and search,
// links inside a page, and "Copy diagnostics" on the test's clock.
#include "ui/help/help_window.h"

#include "agents/adapters/cli_readiness_store.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/ports/debug_cache_counters.h"
#include "foundation/application_info.h"
#include "foundation/system_name.h"
#include "ui/discussion/message_body_view.h"
#include "ui/help/help_question_delegate.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include "../system_link_handler.h"
#include "cli_table_probes.h"
#include "help_corpus_folder.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_window_test {
namespace {

using namespace std::chrono_literals;
using TestSupport::helpEntry;

// Tests that use the fixture write a registry and pages into a corpus folder, open a window on
// what was loaded from it, then read or click the widgets they find by object name. The pages have
// to be written before open(), which loads the corpus and hands the window the services the
// fixture holds. Those services outlive the window, which is a local of the test body. The clock
// moves only when a test advances it, so the copy button's two seconds can be checked to the
// millisecond. The last test needs no window and checks how a question is split into lines.
class HelpWindowTest : public testing::Test
{
protected:
    // The usual corpus: two normal pages, one stuck, one further, and the hidden page.
    void writeUsual()
    {
        // The order counts: within a section the list follows the registry. An entry without a
        // section name comes under "Is this normal?".
        folder.writeRegistry(helpEntry("a") + "," + helpEntry("b") + "," + helpEntry("s", "stuck")
                             + "," + helpEntry("f", "further") + ","
                             + helpEntry("incoming-webhooks", "further"));
        // One link for each outcome: a slug with a page, a slug without one, and a web address.
        // clickLinkIn() finds them by their link text, so the tests repeat these words exactly.
        folder.writePage("a", "First normal?",
                         "See [the other](tallowin://help/b), [a missing one](tallowin://help/zz) "
                         "and [the web](https://example.com/x).");
        // This page and "s" are the only ones with the word "lanes", in different case, which is
        // what the search test counts on.
        folder.writePage("b", "Second normal?", "About lanes.");
        folder.writePage("s", "Stuck?", "Lanes again.");
        folder.writePage("f", "Further?");
        folder.writePage("incoming-webhooks", "Webhooks?");
    }
    // Without a slug the window chooses its own first page.
    std::unique_ptr<HelpWindow> open(std::optional<QString> slug = std::nullopt)
    {
        corpus = HelpCorpus::load(folder.path());
        auto window = std::make_unique<HelpWindow>(
            HelpWindow::Services {corpus, markdown, info, readiness, clock}, std::move(slug));
        // The unique_ptr owns the window. With this attribute on, closing it would delete it and
        // the pointer would delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // Row positions and mouse clicks need a window that is really on the screen. EXPECT is
        // used because ASSERT can't return from a function that has a result.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Gives null when no child has both this type and this object name.
    template<typename T> static T *part(const HelpWindow &window, const char *name)
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }
    // The list as text, with "# " before a heading, so that one comparison checks order, wording
    // and kind: the heading "Doing more" becomes "# Doing more".
    static QStringList rows(const HelpWindow &window)
    {
        QStringList out;
        auto *list = part<QListWidget>(window, "help.list");
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            out << (item->data(HelpQuestionDelegate::HeadingRole).toBool() ? "# " : "")
                    + item->text();
        }
        return out;
    }
    // An empty string means that no row is selected.
    static QString selectedRow(const HelpWindow &window)
    {
        const QList<QListWidgetItem *> selected
            = part<QListWidget>(window, "help.list")->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text();
    }
    // The label may keep its text while hidden, so a hidden question counts as none.
    static QString shownQuestion(const HelpWindow &window)
    {
        auto *question = part<TWText>(window, "help.question");
        return question->isVisibleTo(&window) ? question->text() : QString();
    }
    // Clicks as a user would, on the rendered text. A failed ASSERT in here leaves only this
    // helper, and the test goes on.
    static void clickLinkIn(HelpWindow &window, const QString &text)
    {
        auto *body = part<MessageBodyView>(window, "help.body");
        ASSERT_TRUE(body);
        QTextCursor found = body->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(body->document());
        // One character into the match, so that the click lands within the link and not on its
        // edge.
        inside.setPosition(found.selectionStart() + 1);
        const QPoint at = body->cursorRect(inside).center();
        // cursorRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view around it.
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, at);
    }

    TestSupport::CorpusFolder folder;
    HelpCorpus corpus;
    // Declared before the cache that takes it: members are built in this order and destroyed in
    // reverse.
    DebugCacheCounters counters;
    MarkdownContentCache markdown {counters};
    ApplicationInfo info {QStringLiteral("/nonexistent/tallowin-info.json"),
                          [](const QString &key) -> std::optional<QString> {
                              // Only the short version has a value. Every other key gives nothing,
                              // which is why the version reads "2.1.0 (?)".
                              if (key == ApplicationInfo::shortVersionKey)
                                  return QString("2.1.0");
                              return std::nullopt;
                          }};
    TestSupport::ManualClock clock;
    TestSupport::TableCLIProbes probes;
    CLICatalogSource catalog;
    // Comes after the three members it is built from. No test here starts a probe, so the copied
    // report says "not probed yet".
    CLIReadinessStore readiness {probes, catalog, clock};
};

TEST_F(HelpWindowTest, IsTheHelpWindowOfItsSizeWithTheSidebarBesideThePage)
{
    writeUsual();
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Tallowin Help");
    EXPECT_EQ(window->size(), HelpWindow::defaultSize);
    EXPECT_EQ(window->minimumSize(), HelpWindow::minimumContentSize);
    const QList<int> sizes = window->findChild<QSplitter *>()->sizes();
    EXPECT_EQ(sizes.first(), HelpWindow::sidebarIdeal);
    EXPECT_EQ(part<QLineEdit>(*window, "help.search")->placeholderText(), "Search help");
}

TEST_F(HelpWindowTest, OpenedWithoutASlugShowsTheFirstPageOfIsThisNormal)
{
    writeUsual();
    auto window = open();
    EXPECT_EQ(window->selection(), QString("a"));
    // "incoming-webhooks" is registered as a further page too, yet it has no row.
    EXPECT_EQ(rows(*window),
              (QStringList {"# Is this normal?", "First normal?", "Second normal?",
                            "# It's not working", "Stuck?", "# Doing more", "Further?"}));
    EXPECT_EQ(selectedRow(*window), "First normal?");
    auto *list = part<QListWidget>(*window, "help.list");
    // The selected page is the second row, so scrolling just far enough to show it could leave its
    // heading cut off above.
    EXPECT_EQ(list->visualItemRect(list->item(0)).top(), 0) << "the first heading shows";
    EXPECT_EQ(shownQuestion(*window), "First normal?");
    EXPECT_EQ(part<TWText>(*window, "help.answer")->text(), "It is so.");
    EXPECT_EQ(part<TWText>(*window, "help.reference")->text(), "help://a");
    EXPECT_EQ(part<TWText>(*window, "help.version")->text(), "Tallowin 2.1.0 (?)")
        << "the application info's version, as Settings shows it, not the page's \"since\"";
}

TEST_F(HelpWindowTest, WithoutNormalPagesTheFirstPageOfTheNextSectionIsShown)
{
    // The "further" page is registered before the "stuck" one, so choosing "s" shows that the
    // order of sections goes before the order of the registry.
    folder.writeRegistry(helpEntry("broken") + "," + helpEntry("f", "further") + ","
                         + helpEntry("s", "stuck"));
    // Without front matter the page fails to load, which leaves the first section empty.
    folder.write("help-broken.md", "no front matter");
    folder.writePage("s", "Stuck?");
    folder.writePage("f", "Further?");
    auto window = open();
    EXPECT_EQ(window->selection(), QString("s"));
    // A section whose pages all failed has no heading.
    EXPECT_EQ(rows(*window),
              (QStringList {"# It's not working", "Stuck?", "# Doing more", "Further?"}));
}

TEST_F(HelpWindowTest, OnlyFurtherPagesOpensOnTheFirstOfThem)
{
    folder.writeRegistry(helpEntry("f", "further") + "," + helpEntry("g", "further"));
    folder.writePage("f", "Further?");
    folder.writePage("g", "Later?");
    EXPECT_EQ(open()->selection(), QString("f"));
}

TEST_F(HelpWindowTest, OpenedOnTheHiddenPageShowsItWithNoRowSelected)
{
    writeUsual();
    auto window = open("incoming-webhooks");
    EXPECT_EQ(shownQuestion(*window), "Webhooks?");
    EXPECT_EQ(selectedRow(*window), QString());
    EXPECT_FALSE(rows(*window).contains("Webhooks?"));
}

TEST_F(HelpWindowTest, ASlugNamingNoPageAndAnEmptyCorpusSayPickAQuestion)
{
    writeUsual();
    // An unknown slug does not fall back to the first page, as opening without a slug does.
    auto window = open("nope");
    EXPECT_TRUE(part<TWText>(*window, "help.empty")->isVisible());
    EXPECT_EQ(shownQuestion(*window), QString());

    TestSupport::CorpusFolder empty;
    const HelpCorpus none = HelpCorpus::load(empty.path());
    // Built by hand, since open() would load the fixture's own folder. The corpus is declared
    // first and so outlives the window.
    HelpWindow bare({none, markdown, info, readiness, clock}, std::nullopt);
    bare.setAttribute(Qt::WA_DeleteOnClose, false);
    bare.show();
    EXPECT_FALSE(bare.selection());
    EXPECT_TRUE(rows(bare).isEmpty());
    EXPECT_TRUE(bare.findChild<TWText *>("help.empty")->isVisible());
    // Typing replaces nothing in an empty list, but the window still has to answer that there are
    // no results.
    QTest::keyClicks(bare.findChild<QLineEdit *>("help.search"), "x");
    EXPECT_TRUE(bare.findChild<TWText *>("help.noResults")->isVisible());
}

TEST_F(HelpWindowTest, AQueryOfOneSpaceShowsNoResultsAndClearingBringsTheSectionsBack)
{
    writeUsual();
    auto window = open();
    auto *search = part<QLineEdit>(*window, "help.search");
    auto *clear = part<QToolButton>(*window, "help.clearSearch");
    EXPECT_FALSE(clear->isVisible());
    // A lone space is a query like any other and is not trimmed away. It finds nothing, although
    // the pages' texts contain spaces.
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_TRUE(part<TWText>(*window, "help.noResults")->isVisible());
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->accessibleName(), "Clear search");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(window->query(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(part<TWText>(*window, "help.noResults")->isVisible());
    EXPECT_EQ(rows(*window).first(), "# Is this normal?");
    // The page stayed selected during the search, so its row is selected again once it is back in
    // the list.
    EXPECT_EQ(selectedRow(*window), "First normal?");
}

TEST_F(HelpWindowTest, SearchListsTheResultsWithoutSectionsAndKeepsThePage)
{
    writeUsual();
    auto window = open();
    // Matches "About lanes." and "Lanes again.": the search looks into the page's body and ignores
    // case.
    QTest::keyClicks(part<QLineEdit>(*window, "help.search"), "LANES");
    EXPECT_EQ(rows(*window), (QStringList {"Second normal?", "Stuck?"}));
    EXPECT_EQ(shownQuestion(*window), "First normal?");
    // The page still shown is not among the results, so there is no row to select.
    EXPECT_EQ(selectedRow(*window), QString());
}

TEST_F(HelpWindowTest, ClickingARowShowsItsPage)
{
    writeUsual();
    auto window = open();
    auto *list = part<QListWidget>(*window, "help.list");
    QListWidgetItem *stuck = list->findItems("Stuck?", Qt::MatchExactly).first();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(stuck).center());
    EXPECT_EQ(window->selection(), QString("s"));
    EXPECT_EQ(shownQuestion(*window), "Stuck?");
    EXPECT_EQ(part<TWText>(*window, "help.reference")->text(), "help://s");
    // A heading is not a page.
    QListWidgetItem *heading = list->findItems("Doing more", Qt::MatchExactly).first();
    // The page from the click before must stay, because a heading has no page to show.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(heading).center());
    EXPECT_EQ(window->selection(), QString("s"));
}

TEST_F(HelpWindowTest, AHelpLinkInAPageSwitchesThePageAndTheListFollows)
{
    writeUsual();
    // Takes both schemes, so a help link that wrongly left the window would be recorded in
    // `opened`.
    TestSupport::SystemLinkHandler system {{"https", "tallowin"}};
    auto window = open();
    clickLinkIn(*window, "the other");
    EXPECT_EQ(window->selection(), QString("b"));
    EXPECT_EQ(shownQuestion(*window), "Second normal?");
    EXPECT_EQ(selectedRow(*window), "Second normal?");
    EXPECT_TRUE(system.opened.isEmpty());
}

TEST_F(HelpWindowTest, OtherLinksGoToTheSystemsHandler)
{
    writeUsual();
    TestSupport::SystemLinkHandler system {{"https", "tallowin"}};
    auto window = open();
    clickLinkIn(*window, "the web");
    // The slug "zz" has no page, so this link leaves the window just as the web address does.
    clickLinkIn(*window, "a missing one");
    EXPECT_EQ(system.opened,
              (QList<QUrl> {QUrl("https://example.com/x"), QUrl("tallowin://help/zz")}));
    EXPECT_EQ(window->selection(), QString("a"));
    EXPECT_EQ(window->handlePageLink(QUrl("tallowin://help/b")), HelpWindow::LinkHandling::Handled);
    // The reference line shows addresses in this form, but as a link it is not the window's own,
    // even though page "b" exists.
    EXPECT_EQ(window->handlePageLink(QUrl("help://b")), HelpWindow::LinkHandling::OpenInSystem);
}

TEST_F(HelpWindowTest, CopyDiagnosticsCopiesTheReportOnceAndReadsCopiedForTwoSeconds)
{
    writeUsual();
    auto window = open("s");
    auto *copy = part<QPushButton>(*window, "help.copyDiagnostics");
    // A known text first, so the report found afterwards can only come from the click.
    QGuiApplication::clipboard()->setText("before");
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_EQ(report,
              "Tallowin 2.1.0 (?)\n" + operatingSystemName()
                  + "\nHelp page: s\nTools: not probed yet");
    EXPECT_EQ(copy->text(), "Copied");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(window->copied());

    // Replaces the report, so a second copy would show.
    QGuiApplication::clipboard()->setText("after");
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "after") << "a disabled button copies nothing";

    // One millisecond short of the two seconds the label still stands; the next one completes
    // them.
    clock.advance(1999ms);
    EXPECT_EQ(copy->text(), "Copied");
    clock.advance(1ms);
    // The reset may need the event loop to run, so the test waits for the label.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return copy->text() == "Copy diagnostics"; }));
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(HelpWindowTest, TheCopiedResetOutlivingItsWindowDoesNothing)
{
    writeUsual();
    auto window = open();
    QTest::mouseClick(part<QPushButton>(*window, "help.copyDiagnostics"), Qt::LeftButton);
    // The window goes while its two-second reset is still pending.
    window.reset();
    clock.advance(2s);
    // Lets the reset run if it is going to. Reaching the end without a crash is the whole check.
    TestSupport::processEventsFor(10ms);
    SUCCEED();
}

TEST(HelpQuestionDelegate, AQuestionTakesAtMostTwoLinesTheSecondElided)
{
    const QFont font = kitFont(Tokens::typeCallout);
    const QString question = "Why does a very long question about agents, rooms and boards keep "
                             "going well past what two lines of the sidebar can hold?";
    const QStringList lines = HelpQuestionDelegate::linesFor(question, font, 180);
    // ASSERT, because last() and first() below need a list that isn't empty.
    ASSERT_EQ(lines.size(), HelpQuestionDelegate::maxLines);
    EXPECT_TRUE(lines.last().endsWith(u'\u2026')) << lines.last().toStdString();
    // Only the last line is shortened; the first is an unchanged beginning of the question.
    EXPECT_TRUE(question.startsWith(lines.first()));
    // A question that fits gives one line, with no empty second line added.
    EXPECT_EQ(HelpQuestionDelegate::linesFor("Short?", font, 180), QStringList {"Short?"});
}

} // namespace
} // namespace help_window_test
