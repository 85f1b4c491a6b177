// The welcome page: its cards and steps, the help it links, and its two ways on, pressed with
// real clicks and keys.
#include "ui/onboarding/welcome_view.h"

#include "../fake_help_links.h"
#include "screenshots.h"
#include "task_runner.h"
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

Theme &theme()
{
    static Theme shared(*qApp);
    return shared;
}

struct Page
{
    Page() { view.resize(1200, 860); }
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

QString labelText(QWidget *parent, const char *name)
{
    auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

TEST(WelcomePage, ShowsItsThreeCardsAndFourStepsInOrder)
{
    Page page;
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    ASSERT_TRUE(page.view.findChild<QWidget *>("welcome.card"));
    EXPECT_EQ(page.view.findChild<QWidget *>("welcome.card")->accessibleName(),
              "Welcome to Tallowin Dizuri");

    const QStringList titles {"A cast of named agents", "Rooms with a board and a chat",
                              "A journal that reports back"};
    for (int i = 0; i < 3; ++i) {
        auto *card = page.view.findChild<QWidget *>("welcome.pillar." + QString::number(i + 1));
        ASSERT_TRUE(card) << i;
        EXPECT_EQ(labelText(card, "title"), titles[i]);
        EXPECT_GE(card->height(), 230) << "no card is shorter than 230, however short its texts";
        // Only the first card says it is included, and only it carries the glyph.
        EXPECT_EQ(card->findChild<QWidget *>("included") != nullptr, i == 0) << i;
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
    QApplication::setActiveWindow(&page.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view));

    auto *lookAround = page.view.findChild<QAbstractButton *>("welcome.lookAround");
    auto *primary = page.view.findChild<QPushButton *>("welcome.primary");
    ASSERT_TRUE(lookAround && primary);
    EXPECT_EQ(primary->text(), "Set up your agents");
    EXPECT_TRUE(primary->isDefault());

    QTest::mouseClick(lookAround, Qt::LeftButton);
    EXPECT_EQ(page.lookedAround, 1);
    EXPECT_EQ(page.connected, 0);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(page.connected, 1);

    // Return presses "Set up your agents", even with "Look around first" focused.
    lookAround->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(lookAround->hasFocus());
    QTest::keyClick(lookAround, Qt::Key_Return);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page.connected == 2; }));
    EXPECT_EQ(page.lookedAround, 1) << "Return never looks around";
    QTest::keyClick(page.view.viewport(), Qt::Key_Enter);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page.connected == 3; }));
}

TEST(WelcomePage, ANarrowWindowWrapsTheTextsAndScrolls)
{
    Page page;
    page.view.resize(640, 480);
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    QApplication::processEvents();
    auto *page_ = page.view.findChild<QWidget *>("welcome.card");
    EXPECT_LE(page_->width(), page.view.viewport()->width()) << "the column narrows";
    for (QLabel *label : page_->findChildren<QLabel *>()) {
        if (!label->isVisible() || !label->wordWrap())
            continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
        EXPECT_LE(label->mapTo(page_, QPoint(label->width(), 0)).x(), page_->width())
            << label->text().toStdString();
    }
    EXPECT_GT(page.view.verticalScrollBar()->maximum(), 0) << "the page scrolls";
}

TEST(WelcomePage, Screenshots)
{
    Page page;
    page.view.resize(1180, 900);
    page.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.view));
    TestSupport::saveInBothSchemes(theme(), "b-welcome",
                                   [&](ColorScheme) { return page.view.grab(); });
    page.view.resize(720, 900);
    TestSupport::saveInBothSchemes(theme(), "b-welcome-narrow",
                                   [&](ColorScheme) { return page.view.grab(); });
}

} // namespace

} // namespace welcome_view_test
