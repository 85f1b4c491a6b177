// The welcome page: its cards and steps, the help it links, and its two ways on, pressed with
// real clicks and keys.
#include "ui/onboarding/welcome_view.h"

#include "../fake_help_links.h"
#include "diagnostics/help/help_corpus.h"
#include "screenshots.h"
#include "task_runner.h"
#include "ui/help/help_views.h"
#include "ui/help/ports/help_window_opening.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace welcome_view_test {

namespace {

// One Theme serves the whole program. It is built on the first call and not at load time, because
// it takes the QApplication, which has to exist by then.
Theme &theme()
{
    static Theme shared(*qApp);
    return shared;
}

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The view takes `help` and its two actions count into `connected` and `lookedAround`, so it
// stands last, starts after them and goes before them.
struct Page
{
    Page() { view.resize(1200, 860); }
    // Static, because it runs as the initialiser of `help`, while the Page is still being built.
    // The two surfaces are the ones whose widgets the first test looks for: the link to how it
    // works and the glyph for the managed seat.
    static FakeHelpLinks withPages()
    {
        FakeHelpLinks links;
        links.pages = {HelpSurface::WelcomeHowItWorks, HelpSurface::ParticipantsManagedSeatHint};
        return links;
    }
    FakeHelpLinks help = withPages();
    int connected = 0;
    int lookedAround = 0;
    WelcomeView view {[this] { ++connected; }, [this] { ++lookedAround; }, help};
};

// The search goes through all descendants. A missing label gives an empty string, so a comparison
// with a real title fails with a message instead of crashing.
QString labelText(QWidget *parent, const char *name)
{
    auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

TEST(WelcomePage, ShowsItsThreeCardsAndFourStepsInOrder)
{
    Page page;
    page.view.show();
    // The card heights below mean something only after the shown window has been laid out, so the
    // test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    ASSERT_TRUE(page.view.findChild<QWidget *>("welcome.card"));
    EXPECT_EQ(page.view.findChild<QWidget *>("welcome.card")->accessibleName(),
              "Welcome to Tallowin Dizuri");

    const QStringList titles {"A cast of named agents", "Rooms with a board and a chat",
                              "A journal that reports back"};
    for (int i = 0; i < 3; ++i) {
        // Object names count from 1 and the loop from 0: i = 0 looks for "welcome.pillar.1" and
        // compares it with titles[0].
        auto *card = page.view.findChild<QWidget *>("welcome.pillar." + QString::number(i + 1));
        ASSERT_TRUE(card) << i;
        EXPECT_EQ(labelText(card, "title"), titles[i]);
        EXPECT_GE(card->height(), 230) << "no card is shorter than 230, however short its texts";
        // Only the first card says it is included, and only it carries the glyph.
        EXPECT_EQ(card->findChild<QWidget *>("included") != nullptr, i == 0) << i;
        // Comparing two booleans checks both directions at once: the glyph must be on card 1 and
        // must be absent from cards 2 and 3.
        EXPECT_EQ(card->findChild<QWidget *>("helpGlyph.participants.managedSeatHint") != nullptr,
                  i == 0)
            << i;
    }
    EXPECT_EQ(WelcomeView::pillars()[0].example,
              "Ondrel hands out the cards; Ada leads, Milo builds, Verity reviews.")
        << "the managed coordinator's prefix, with nothing added before the sentence";
    EXPECT_EQ(page.view.findChild<QWidget *>("welcome.pillar.1")
                  ->findChild<QLabel *>("example")
                  ->accessibleName(),
              "Example \u00B7 Ondrel hands out the cards; Ada leads, Milo builds, Verity reviews.");

    // Steps are named by key, so finding them says nothing of their order. The number in the
    // accessible name does: for i = 2, "welcome.step.deploy" must read "Step 3: " and then the
    // title of steps()[2].
    const QStringList keys {"connect", "team", "deploy", "message"};
    for (int i = 0; i < 4; ++i) {
        auto *step = page.view.findChild<QWidget *>("welcome.step." + keys[i]);
        ASSERT_TRUE(step) << i;
        EXPECT_EQ(step->accessibleName(),
                  "Step " + QString::number(i + 1) + ": " + WelcomeView::steps()[i].title);
        EXPECT_EQ(step->accessibleDescription(), i == 0 ? "Next" : "later");
    }
    EXPECT_EQ(page.view.findChild<QWidget *>("welcome.step.connect")->accessibleName(),
              "Step 1: Set up your agents");
    EXPECT_TRUE(page.view.findChild<QWidget *>("help.welcome.howItWorks"));
    EXPECT_EQ(page.view.findChild<QAbstractButton *>("help.welcome.howItWorks")->text(),
              "How Dizuri works \u2192");
}

TEST(WelcomePage, TheButtonsCallTheirOwnActionAndReturnSetsUp)
{
    Page page;
    page.view.show();
    // A widget has keyboard focus only in the active window, so without this and the wait below
    // the hasFocus() check further down could not hold.
    QApplication::setActiveWindow(&page.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));

    auto *lookAround = page.view.findChild<QAbstractButton *>("welcome.lookAround");
    auto *primary = page.view.findChild<QPushButton *>("welcome.primary");
    ASSERT_TRUE(lookAround && primary);
    EXPECT_EQ(primary->text(), "Set up your agents");
    EXPECT_TRUE(primary->isDefault());

    // Both counters are read after this click, so a button wired to the other one's action shows
    // up at once.
    QTest::mouseClick(lookAround, Qt::LeftButton);
    EXPECT_EQ(page.lookedAround, 1);
    EXPECT_EQ(page.connected, 0);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(page.connected, 1);

    // Return presses "Set up your agents", even with "Look around first" focused.
    lookAround->setFocus(Qt::TabFocusReason);
    // Proves the starting point of the key test: if the focus were elsewhere, Return reaching the
    // primary button would show nothing about this case.
    ASSERT_TRUE(lookAround->hasFocus());
    QTest::keyClick(lookAround, Qt::Key_Return);
    // The press may take effect after keyClick() returns, so the test waits. The counter is
    // cumulative: 1 from the mouse click above and 1 from Return make 2.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page.connected == 2; }));
    EXPECT_EQ(page.lookedAround, 1) << "Return never looks around";
    // Enter is the keypad's key, a different code from Return, and it goes to the viewport here,
    // so no button receives it directly.
    QTest::keyClick(page.view.viewport(), Qt::Key_Enter);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page.connected == 3; }));
}

TEST(WelcomePage, ANarrowWindowWrapsTheTextsAndScrolls)
{
    Page page;
    // Replaces the 1200x860 that Page sets, before the window is shown.
    page.view.resize(640, 480);
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    QApplication::processEvents();
    auto *page_ = page.view.findChild<QWidget *>("welcome.card");
    EXPECT_LE(page_->width(), page.view.viewport()->width()) << "the column narrows";
    for (QLabel *label : page_->findChildren<QLabel *>()) {
        // Only a label that wraps grows taller as it gets narrower, and a hidden one has no layout
        // worth measuring.
        if (!label->isVisible() || !label->wordWrap())
            continue;
        // A label lower than the height its text needs at this width would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
        // The label's right edge is mapped into the card's coordinates, because a label may sit
        // several parents deep. It may touch the card's edge but not pass it.
        EXPECT_LE(label->mapTo(page_, QPoint(label->width(), 0)).x(), page_->width())
            << label->text().toStdString();
    }
    EXPECT_GT(page.view.verticalScrollBar()->maximum(), 0) << "the page scrolls";
}

// The two ways on show without scrolling however short the view: in the main window at its
// default 1080x720 and its smallest 720x480 (the page's area below the window's bars), and they
// stay put as the page scrolls under them; in a tall view the footer follows the steps.
TEST(WelcomePage, TheWaysOnShowWithoutScrollingInAViewOfAnyHeight)
{
    // Both held sizes are the window's height less 58: 720 - 58 = 662 and 480 - 58 = 422. The
    // third is tall enough for the footer to take its natural place.
    const struct
    {
        QSize view;
        bool held;
    } sizes[] = {{{1080, 662}, true}, {{720, 422}, true}, {{1200, 1400}, false}};
    for (const auto &size : sizes) {
        // A new page for each size starts unscrolled and with its counters at 0, which the click
        // at the end of the loop relies on.
        Page page;
        page.view.resize(size.view);
        page.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
        QApplication::processEvents();
        const std::string at
            = std::to_string(size.view.width()) + "x" + std::to_string(size.view.height());
        QPushButton *primary = page.view.primaryButton();
        QWidget *lookAround = page.view.findChild<QWidget *>("welcome.lookAround");
        const QRect viewport = page.view.viewport()->geometry();
        for (QWidget *button : {static_cast<QWidget *>(primary), lookAround}) {
            ASSERT_TRUE(button->isVisible()) << at;
            // Mapped to the view, because viewport()->geometry() is in the view's coordinates too.
            const QRect shown(button->mapTo(&page.view, QPoint(0, 0)), button->size());
            EXPECT_TRUE(viewport.contains(shown)) << at << ": below the fold";
            // The rectangle check above compares positions only. The visible region also shrinks
            // when a parent clips the button at an edge.
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << at;
        }
        QWidget *steps = page.view.findChild<QWidget *>("welcome.step.message");
        // The slot scrolls with the column and marks where the footer would stand after the steps.
        // A held footer is therefore above the slot's top, and one that follows the steps is level
        // with it or lower.
        QWidget *slot = page.view.findChild<QWidget *>("welcome.footerSlot");
        ASSERT_TRUE(steps && slot);
        const int slotTop = slot->mapTo(&page.view, QPoint(0, 0)).y();
        const int footerTop = primary->mapTo(&page.view, QPoint(0, 0)).y();
        // Where the steps leave it, or higher: held at the view's bottom.
        EXPECT_EQ(footerTop < slotTop, size.held)
            << at << ": the footer " << (size.held ? "is held" : "follows the steps");
        if (!size.held)
            continue;
        EXPECT_GT(page.view.verticalScrollBar()->maximum(), 0) << at << ": the page scrolls";
        const QPoint before = primary->mapTo(&page.view, QPoint(0, 0));
        page.view.verticalScrollBar()->setValue(page.view.verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(primary->mapTo(&page.view, QPoint(0, 0)), before) << at;
        EXPECT_LT(steps->mapTo(&page.view, QPoint(0, steps->height())).y(),
                  primary->mapTo(&page.view, QPoint(0, 0)).y())
            << at << ": scrolled to the end, the steps end above the footer";
        // The click comes after scrolling to the end, so it also shows that the held button still
        // takes the mouse there.
        QTest::mouseClick(primary, Qt::LeftButton);
        EXPECT_EQ(page.connected, 1) << at;
    }
}

// Keeps the links in the order they were asked for and opens no window, so a test can read which
// pages the clicks led to.
class RecordingHelpWindows final : public HelpWindowOpening
{
public:
    void openHelpWindow(const HelpDeepLink &link) override { opened.append(link); }
    QList<HelpDeepLink> opened;
};

// With the program's own help pages: the link and the glyph open their pages.
TEST(WelcomePage, ItsHelpLinkAndGlyphOpenTheirPages)
{
    // Each object is handed to a later one: corpus and windows to the links, the links to the
    // view. Declared in this order, the view is destroyed first.
    SharedHelpCorpus corpus;
    RecordingHelpWindows windows;
    CorpusHelpLinks help {corpus, windows};
    WelcomeView view {[] {}, [] {}, help};
    view.resize(1180, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *footer = view.findChild<QWidget *>("welcome.card");
    QList<QAbstractButton *> helpButtons;
    // The link and the glyph are both buttons, as are the page's two ways on, so the accessible
    // name picks out the help ones.
    for (QAbstractButton *button : footer->findChildren<QAbstractButton *>())
        if (button->accessibleName().startsWith("Open help: "))
            helpButtons.append(button);
    ASSERT_EQ(helpButtons.size(), 2) << "the footer's link and the first card's glyph";
    for (QAbstractButton *button : helpButtons)
        QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(windows.opened.size(), 2);
    QStringList surfaces;
    // A link without a slug becomes an empty string and fails the comparison below instead of
    // throwing.
    for (const HelpDeepLink &link : windows.opened)
        surfaces.append(link.slug.value_or(QString()));
    // Sorted so that the test checks which pages opened and not the order in which the buttons
    // were found.
    surfaces.sort();
    EXPECT_EQ(surfaces, (QStringList {"how-tallowin-works", "managed-seats"}));

    // Only pictures are made from here on. The callback ignores its scheme argument and grabs the
    // view as it then looks, first at 1180 wide and then at 720.
    TestSupport::saveInBothSchemes(theme(), "b-welcome", [&](ColorScheme) { return view.grab(); });
    view.resize(720, 900);
    TestSupport::saveInBothSchemes(theme(), "b-welcome-narrow",
                                   [&](ColorScheme) { return view.grab(); });
}

} // namespace

} // namespace welcome_view_test
