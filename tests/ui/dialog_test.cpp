/*
 * Drives the dialog system through two real windows that share one center, checking where a dialog
 * appears, what ends it and which action runs. A test builds a spec, sets it on a window's
 * requester, and the center hands the request to a host, which shows it as a card over a scrim.
 * Key and mouse events then go to the card, its field, its buttons or the scrim. Outcomes are read
 * from three places: the requester's spec, the center's request and the list of performed actions.
 * The center holds one request at a time, so a post in one window affects the other.
 */
#include "ui/kit/dialog_host.h"
#include "ui/kit/tokens.h"

#include "fake_help_links.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace dialog_test {

namespace {

// Two offscreen windows, each with its host and a screen that can raise a dialog.
struct Window
{
    QWidget window;
    QWidget *screen;
    TWDialogRequester *requester;
    TWDialogHost *host;

    Window(TWDialogCenter &center, HelpLinks &help, qint64 id)
    {
        // The fixed size leaves scrim visible around the card, which the backdrop test relies on
        // when it clicks near a corner.
        window.resize(700, 500);
        screen = new QWidget(&window);
        host = new TWDialogHost(center, &window, id, help);
        requester = new TWDialogRequester(center, screen);
        window.show();
    }

    // Null while the host has no scrim, so the tests use it to ask whether a dialog is up in this
    // window.
    TWDialogCard *card() const { return host->scrim() ? host->scrim()->card() : nullptr; }
    // Searches only this window's tree and gives null when the name is absent, so it serves for
    // checks that a part is missing as well as present.
    template<typename T> T *find(const QString &name) const { return window.findChild<T *>(name); }
};

class DialogTest : public testing::Test
{
protected:
    // The center and the help links are declared before the windows because hosts and requesters
    // are built on references to them; members are destroyed in reverse, so the windows go first.
    TWDialogCenter center;
    FakeHelpLinks help;
    Window a {center, help, 1};
    // The ids differ so that a request can be addressed to one window and not the other.
    Window b {center, help, 2};
    QStringList performed;

    TWDialogSpec spec(const QString &key, TWDialogSpec::Kind kind = TWDialogSpec::Kind::Confirm)
    {
        TWDialogSpec s;
        s.kind = kind;
        s.key = key;
        s.symbol = "trash";
        s.title = "Title of " + key;
        s.body = "Body";
        // Records the key and the submitted text, so "del" with "room" gives "del:room", and a
        // dialog without a field gives the key and a bare colon, as in "k:".
        s.primary = {"Go", [this, key](const QString &text) { performed << key + ":" + text; }};
        s.cancelTitle = "Cancel";
        return s;
    }
    TWDialogSpec entrySpec(const QString &key, const QString &initial)
    {
        TWDialogSpec s = spec(key, TWDialogSpec::Kind::Entry);
        s.entry = TWDialogSpec::Entry {initial, "Name"};
        return s;
    }
};

TEST_F(DialogTest, postedInAShowsOnlyInA)
{
    a.requester->setSpec(spec("rename.room"));
    ASSERT_NE(a.card(), nullptr);
    EXPECT_EQ(b.card(), nullptr);
    // The dot in the key turns into a dash in object names: "rename.room" becomes "rename-room",
    // leaving dots to separate the name's own parts.
    EXPECT_EQ(a.card()->objectName(), QStringLiteral("dialog.rename-room.card"));
    EXPECT_EQ(a.card()->accessibleName(), QStringLiteral("Title of rename.room"));
    EXPECT_NE(a.find<QPushButton>("dialog.rename-room.primary"), nullptr);
    EXPECT_NE(a.find<QPushButton>("dialog.rename-room.cancel"), nullptr);
    // The spec sets no secondary action, so no such button is made.
    EXPECT_EQ(a.find<QPushButton>("dialog.rename-room.secondary"), nullptr);
}

TEST_F(DialogTest, postFromBReplacesAndAsLaterTakeBackLeavesBsDialog)
{
    a.requester->setSpec(spec("a"));
    b.requester->setSpec(spec("b"));
    EXPECT_EQ(a.card(), nullptr);
    ASSERT_NE(b.card(), nullptr);
    EXPECT_TRUE(a.requester->spec().has_value()); // A is not told
    // A still holds its spec although B's dialog has replaced it. Clearing it now must withdraw
    // only A's own request, which is gone, and leave B's in place.
    a.requester->setSpec(std::nullopt);
    ASSERT_TRUE(center.request());
    EXPECT_EQ(center.request()->spec.key, QStringLiteral("b"));
    EXPECT_NE(b.card(), nullptr);
}

// A requester posts when its spec goes from empty to set. Changing it while set doesn't replace
// the dialog, so a caller that wants another one has to clear the spec first.
TEST_F(DialogTest, secondSpecWhileSetLeavesTheFirstOnScreen)
{
    a.requester->setSpec(spec("first"));
    a.requester->setSpec(spec("second"));
    EXPECT_EQ(center.request()->spec.key, QStringLiteral("first"));
}

// Return submits the text, trimmed unless the entry keeps it as typed, and the dialog has
// ended before the action runs.
class DialogSubmitTest
    : public DialogTest
    , public testing::WithParamInterface<bool>
{
};

TEST_P(DialogSubmitTest, returnSubmitsTheTextAndEmptiesTheSpecFirst)
{
    const bool trimmed = GetParam();
    bool emptiedBeforePerform = false;
    TWDialogSpec s = entrySpec("name", "");
    s.entry->trimmed = trimmed;
    // Takes the place of the recording action from spec(), to look at the requester and the center
    // at the moment the action runs. Both must already be empty, so that an action can post a
    // follow-up dialog without the ending one clearing it.
    s.primary.perform = [&](const QString &text) {
        emptiedBeforePerform = !a.requester->spec() && !center.request();
        performed << text;
    };
    a.requester->setSpec(s);
    QLineEdit *field = a.find<QLineEdit>("dialog.name.field");
    ASSERT_NE(field, nullptr);
    // The spaces at both ends are what tells the two cases apart: trimmed gives "Ada Lovelace", as
    // typed keeps all three spaces.
    QTest::keyClicks(field, QStringLiteral("  Ada Lovelace "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(
        performed,
        QStringList {trimmed ? QStringLiteral("Ada Lovelace") : QStringLiteral("  Ada Lovelace ")});
    EXPECT_TRUE(emptiedBeforePerform);
    EXPECT_FALSE(a.requester->spec());
}

INSTANTIATE_TEST_SUITE_P(Entries, DialogSubmitTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Trimmed" : "AsTyped";
                         });

// A field holding only spaces counts as blank. Return must respect the disabled primary button:
// nothing is performed and the dialog stays up.
TEST_F(DialogTest, blankEntryDisablesPrimaryAndReturnDoesNothing)
{
    a.requester->setSpec(entrySpec("name", "   "));
    QLineEdit *field = a.find<QLineEdit>("dialog.name.field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("   ")); // starts with the initial text
    EXPECT_FALSE(a.card()->primaryButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(performed.isEmpty());
    EXPECT_TRUE(a.requester->spec());
}

struct EndCase
{
    // Becomes part of the test's name, where gtest accepts only letters, digits and underscores,
    // and needs each one to be unique within the suite.
    const char *name;
    TWDialogSpec::Kind kind;
    bool withEntry;
    bool backdropEnds;
};

class DialogEndTest
    : public DialogTest
    , public testing::WithParamInterface<EndCase>
{
};

TEST_P(DialogEndTest, escapeEndsEveryKind)
{
    TWDialogSpec s = spec("k", GetParam().kind);
    // Without a cancel title Escape is still expected to end the dialog, so the key can't depend
    // on a cancel button being there.
    s.cancelTitle.reset();
    if (GetParam().withEntry)
        s.entry = TWDialogSpec::Entry {"x", "p"};
    a.requester->setSpec(s);
    ASSERT_NE(a.card(), nullptr);
    // The key goes where focus would be: the field if the card has one, else the card itself. The
    // cast gives both branches of the conditional one common type.
    QWidget *target = a.card()->field() ? static_cast<QWidget *>(a.card()->field()) : a.card();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(a.requester->spec());
    EXPECT_FALSE(center.request());
    EXPECT_TRUE(performed.isEmpty());
}

TEST_P(DialogEndTest, backdropEndsAllButEntry)
{
    TWDialogSpec s = spec("k", GetParam().kind);
    if (GetParam().withEntry)
        s.entry = TWDialogSpec::Entry {"x", "p"};
    a.requester->setSpec(s);
    ASSERT_NE(a.host->scrim(), nullptr);
    // Five pixels in from the scrim's corner lies outside the card, so the click lands on the
    // backdrop.
    QTest::mouseClick(a.host->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(!a.requester->spec().has_value(), GetParam().backdropEnds);
    EXPECT_TRUE(performed.isEmpty());
}

// The last row pairs a destructive dialog with a field and still expects the backdrop to end it:
// the Entry kind, not the presence of a field, is what blocks a backdrop click.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DialogEndTest,
    testing::Values(EndCase {"confirm", TWDialogSpec::Kind::Confirm, false, true},
                    EndCase {"destructive", TWDialogSpec::Kind::Destructive, false, true},
                    EndCase {"notice", TWDialogSpec::Kind::Notice, false, true},
                    EndCase {"entry", TWDialogSpec::Kind::Entry, true, false},
                    EndCase {"destructiveWithField", TWDialogSpec::Kind::Destructive, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReturnCase
{
    const char *name;
    TWDialogSpec::Kind kind;
    bool presses;
};

class DialogReturnTest
    : public DialogTest
    , public testing::WithParamInterface<ReturnCase>
{
};

// With no field to submit, Return acts as the primary button and passes empty text, hence "k:".
// For a destructive dialog it performs nothing, so a stray Return can't confirm it.
TEST_P(DialogReturnTest, returnWithoutFieldPressesPrimaryUnlessDestructive)
{
    a.requester->setSpec(spec("k", GetParam().kind));
    ASSERT_NE(a.card(), nullptr);
    QTest::keyClick(a.card(), Qt::Key_Return);
    EXPECT_EQ(performed, GetParam().presses ? QStringList {"k:"} : QStringList {});
}

INSTANTIATE_TEST_SUITE_P(Kinds, DialogReturnTest,
                         testing::Values(ReturnCase {"confirm", TWDialogSpec::Kind::Confirm, true},
                                         ReturnCase {"notice", TWDialogSpec::Kind::Notice, true},
                                         ReturnCase {"destructive", TWDialogSpec::Kind::Destructive,
                                                     false}),
                         [](const auto &info) { return std::string(info.param.name); });

// With a field the destructive rule above gives way: Return in the field submits its text, here
// the initial "room".
TEST_F(DialogTest, destructiveFieldStillSubmitsOnReturn)
{
    TWDialogSpec s = spec("del", TWDialogSpec::Kind::Destructive);
    s.entry = TWDialogSpec::Entry {"room", "Name"};
    a.requester->setSpec(s);
    QTest::keyClick(a.card()->field(), Qt::Key_Return);
    EXPECT_EQ(performed, QStringList {"del:room"});
}

// A dark palette on the window, as the theme sets on a live switch.
QPalette darkWindowPalette()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor("#07111B"));
    return palette;
}

TEST_F(DialogTest, theCardsColoursFollowALiveSchemeSwitch)
{
    TWDialogSpec s = entrySpec("scheme", "x");
    s.secondary = TWDialogSpec::Action {"Other", [](const QString &) {}};
    a.requester->setSpec(s);
    ASSERT_NE(a.card(), nullptr);
    auto *secondary = a.find<QPushButton>("dialog.scheme.secondary");
    ASSERT_NE(secondary, nullptr);
    // name() gives "#rrggbb"; dropping the "#" lets the digits match inside a longer form too,
    // such as one with alpha in front.
    EXPECT_TRUE(secondary->styleSheet().contains(
        Tokens::cardRaised.resolve(ColorScheme::Light).name().mid(1)));
    a.window.setPalette(darkWindowPalette());
    // Lets any restyling that was queued by the palette change run before the style sheets are
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(secondary->styleSheet().contains(
        Tokens::cardRaised.resolve(ColorScheme::Dark).name().mid(1)))
        << secondary->styleSheet().toStdString();
    EXPECT_TRUE(
        a.card()->field()->styleSheet().contains(Tokens::card.resolve(ColorScheme::Dark).name()));
}

TEST(DialogPeople, eachPersonChipShowsTheirAvatarAndWhetherTheyAreOnline)
{
    TWDialogSpec s;
    s.key = "people";
    s.title = "Who";
    s.who = {{"Ada", true, QString("claude")}, {"Grace", false, std::nullopt}};
    s.primary = {"Go", [](const QString &) {}};
    FakeHelpLinks help;
    QList<std::pair<QString, bool>> drawn;
    const DialogAvatarFactory avatars
        = [&](const TWDialogSpec::Person &person, int size, QWidget *parent) -> QWidget * {
        drawn.append({person.name, person.online});
        auto *avatar = new QWidget(parent);
        avatar->setFixedSize(size, size);
        return avatar;
    };
    TWDialogCard card(
        s, [] {}, help, avatars);
    EXPECT_EQ(drawn, (QList<std::pair<QString, bool>> {{"Ada", true}, {"Grace", false}}));
}

TEST_F(DialogTest, secondaryRunsItsOwnActionAndCancelRunsNone)
{
    TWDialogSpec s = spec("two");
    s.secondary = TWDialogSpec::Action {"Other", [this](const QString &) { performed << "other"; }};
    a.requester->setSpec(s);
    QTest::mouseClick(a.find<QPushButton>("dialog.two.secondary"), Qt::LeftButton);
    EXPECT_EQ(performed, QStringList {"other"});
    // The secondary press ended the first dialog, so the same spec can be posted again for the
    // cancel press, which must leave the list as it was.
    a.requester->setSpec(s);
    QTest::mouseClick(a.find<QPushButton>("dialog.two.cancel"), Qt::LeftButton);
    EXPECT_EQ(performed, QStringList {"other"});
    EXPECT_FALSE(a.requester->spec());
}

// Markup goes into the key, title, scope and a person's name, since names and titles can come from
// users. Each label must be plain text, or Qt could render the tags.
TEST_F(DialogTest, textsArePlainAndHelpLinkOnlyWithAPage)
{
    TWDialogSpec s = spec("<b>x</b>");
    s.title = "<b>agent</b>";
    s.scope = "<i>team</i>";
    s.who = {{"<u>Ada</u>", true, std::nullopt}};
    s.help = HelpSurface::ConnectionFixDialog;
    a.requester->setSpec(s);
    for (QLabel *label : a.card()->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(help.asked, QList<HelpSurface> {HelpSurface::ConnectionFixDialog});
    EXPECT_EQ(a.find<QPushButton>("help.connection.fixDialog"), nullptr);
    // The spec has to be emptied before it is set again, because a spec set over a live one isn't
    // shown. The second card is then built with a help page available and gets its link.
    a.requester->setSpec(std::nullopt);
    help.pages = {HelpSurface::ConnectionFixDialog};
    a.requester->setSpec(s);
    EXPECT_NE(a.find<QPushButton>("help.connection.fixDialog"), nullptr);
}

// With no window id, the request goes to the active window; B is activated so that the result
// differs from simply picking the first host.
TEST_F(DialogTest, unaddressedRequestGoesToTheKeyWindow)
{
    QApplication::setActiveWindow(&b.window);
    center.post(spec("loose"), std::nullopt, [] {});
    EXPECT_EQ(a.card(), nullptr);
    EXPECT_NE(b.card(), nullptr);
}

TEST_F(DialogTest, requesterLeavingTheScreenTakesItsDialogBack)
{
    a.requester->setSpec(spec("gone"));
    // Deleting the screen stands for a view going away while its dialog is up. The requester was
    // made on that screen, so nothing here uses it afterwards.
    delete a.screen;
    EXPECT_FALSE(center.request());
    EXPECT_EQ(a.card(), nullptr);
}

} // namespace

} // namespace dialog_test
