// The kit gallery: every view and control of the component kit in one window, for looking at
// the kit and for screenshots (--screenshot DIR writes light and dark PNGs with reduce motion).
#include "foundation/user_defaults.h"
#include "tallowin_kit/clock.h"
#include "ui/chrome/window_kit.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/clips.h"
#include "ui/kit/controls.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Puts a caption above a widget. The content may arrive with another parent, such as the gallery
// window; adding it to the column's layout moves it under the new box, so caption and content then
// live and die together.
QWidget *section(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TWSectionLabel(title, box));
    column->addWidget(content);
    return box;
}

// Lays widgets side by side. They may be made without a parent, because the box takes them over
// here, so a caller can write them straight into the list. Each keeps its own height, centred on
// the line, and the stretch at the end takes the spare width instead of spreading them apart.
QWidget *row(const QList<QWidget *> &widgets, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *w : widgets) {
        w->setParent(box);
        layout->addWidget(w, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return box;
}

// The gallery's own clock and settings under the same window kit the application builds.
struct Kit
{
    // Members are built in the order they are declared below, whatever this list says, so the
    // clock and the defaults are ready by the time ui is made from them. One clock serves for both
    // clock arguments.
    explicit Kit(QApplication &app)
        : ui(app, defaults, clock, clock)
    { }

    TallowinKit::SystemClock clock;
    QTemporaryDir settingsDir; // the cue ledger starts empty each run
    // Must stay below settingsDir, whose path it needs while it is being built. Destruction runs
    // the other way round: the defaults go first, then QTemporaryDir removes the folder with what
    // was written into it.
    UserDefaults defaults {settingsDir.filePath("gallery.conf")};
    WindowKit ui;
    // The gallery's windows have no help pages.
    NoHelpLinks help;
};

// Builds a complete window of samples in two columns and returns it hidden and without a parent,
// so the caller shows it and decides how long it lives. A second call makes new widgets but draws
// on the same kit, which has to outlive the window. Main sets the scheme override before it calls
// this for a picture, so the window is built in that scheme from the start.
QWidget *buildGallery(Kit &kit)
{
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Tallowin kit gallery"));
    window->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(32, 28, 32, 28);
    outer->setSpacing(20);

    auto *hero = new TWPageHero(QStringLiteral("Component kit"), QStringLiteral("Gallery"),
                                QStringLiteral("Every view and control of the kit, drawn with the "
                                               "design tokens in the current appearance."),
                                2, 560, window);
    hero->setTitleTrailing(new TWStatusPill(QStringLiteral("Live"), TWStatus::Success));
    outer->addWidget(hero);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(22);
    outer->addLayout(grid);
    int r = 0;
    // Sees the current r because it is captured by reference: the two sections put before a ++r
    // share one grid row. With r at 2, put(0, ...) and put(1, ...) fill row 2 and the next pair
    // fills row 3. Top alignment keeps the shorter section of a pair at its own height.
    auto put = [&](int column, QWidget *w) { grid->addWidget(w, r, column, Qt::AlignTop); };

    put(0,
        section("Status",
                row({new TWStatusPill("Done", TWStatus::Success),
                     new TWStatusPill("Waiting", TWStatus::Warning),
                     new TWStatusPill("Failed", TWStatus::Error),
                     new TWStatusPill("Syncing", TWStatus::Info),
                     new TWStatusPill("Idle", TWStatus::Neutral), new TWWorkingDot},
                    window),
                window));
    auto *signals = new QWidget(window);
    auto *signalColumn = new QVBoxLayout(signals);
    signalColumn->setContentsMargins(0, 0, 0, 0);
    for (const auto &s : {PrivacySignal::cloudWorkspace(), PrivacySignal::cachedOnThisMac(),
                          PrivacySignal::offlineCached(), PrivacySignal::offlineNoCache(),
                          PrivacySignal::refreshError("Couldn't refresh 2 min ago")})
        signalColumn->addWidget(new TWPrivacySignalView(s, signals));
    put(1, section("Privacy signal", signals, window));
    ++r;

    auto *bars = new QWidget(window);
    auto *barColumn = new QVBoxLayout(bars);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(8);
    barColumn->addWidget(new TWProgressBar(0.25, Tokens::accent, bars));
    barColumn->addWidget(new TWProgressBar(0.7, Tokens::warning, bars));
    // Unlike 0.25 and 0.7 above, 1.7 is more than a whole, so this bar shows what the control does
    // with a value past full.
    barColumn->addWidget(new TWProgressBar(1.7, Tokens::success, bars));
    barColumn->addWidget(
        row({new TWLoader(TWLoader::Scale::Inline),
             new TWLoader(TWLoader::Scale::Inline, QStringLiteral("Signing in"), Tokens::accent),
             new TWLoader(TWLoader::Scale::Pane)},
            bars));
    put(0, section("Progress and loaders", bars, window));

    auto *controls = new QWidget(window);
    auto *controlColumn = new QVBoxLayout(controls);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    controlColumn->setSpacing(10);
    controlColumn->addWidget(new TWSegmentedControl({{1, "Day"}, {2, "Week"}, {3, "Month"}}, 2,
                                                    QStringLiteral("Range"), controls));
    // The hover look is set by hand, since no pointer rests on the button in a screenshot. The row
    // below places it next to a button at rest for comparison.
    auto *hover = new TWNewRoomButton;
    hover->setHovering(true);
    // The three tabs cover the cases of the count: none given, a number, and zero, which is not
    // the same as none.
    controlColumn->addWidget(row(
        {new TWPillTabs({{"all", "All", std::nullopt}, {"open", "Open", 3}, {"done", "Done", 0}},
                        "open", "Filter", {}),
         new TWNewRoomButton, hover},
        controls));
    // The third label contains markup. A chip that read its label as rich text would show one bold
    // word here in place of the tags.
    controlColumn->addWidget(row({new FilterChip("Mine", true), new FilterChip("Blocked", false),
                                  new FilterChip("<b>plain</b>", false)},
                                 controls));
    auto *search = new TWSearchField(QStringLiteral("Search rooms"), false, controls);
    controlColumn->addWidget(search);
    controlColumn->addWidget(new TWSearchField(QStringLiteral("Filter (sidebar)"), true, controls));
    put(1, section("Controls", controls, window));
    ++r;

    auto *rows = new QWidget(window);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    rowColumn->addWidget(new TWListRow({"Design review", "3 agents", "2m", true}, rows));
    rowColumn->addWidget(new TWListRow({"Release notes", std::nullopt, "1h", false}, rows));
    // The three rows differ in what they leave out: the one above has no subtitle, and this one
    // has an empty third field and a title too long for its column.
    rowColumn->addWidget(new TWListRow(
        {"A very long room title that stays on one line however long it grows", "sub", {}, false},
        rows));
    rowColumn->addWidget(row({new TWScopeLabel("Design team")}, rows));
    // The result is dereferenced without a test, so the sample count has to be one that
    // listCapNote gives a note for.
    auto *note
        = new TWText(*listCapNote(12, "files"), Tokens::typeCaption, Tokens::inkTertiary, rows);
    note->setWordWrap(true);
    rowColumn->addWidget(note);
    put(0, section("List rows and labels", rows, window));

    auto *chips = new QWidget(window);
    // Caps the width so that the chips have to wrap once they need more than 380 pixels; in the
    // full column width the flow layout might show a single line.
    chips->setMaximumWidth(380);
    auto *flow = new FlowLayout(6, 5, chips);
    for (const char *name : {"Ada", "Grace Hopper", "Linus", "Margaret", "Ken", "Barbara Liskov",
                             "Dennis", "Frances"}) {
        auto *chip = new FilterChip(name, false, chips);
        flow->addWidget(chip);
    }
    auto *symbols = new QWidget(window);
    auto *symbolRow = new QHBoxLayout(symbols);
    symbolRow->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"book.closed.fill", "person.3.fill", "door.left.hand.open",
                             "doc.on.doc", "globe", "gauge.with.needle", "gearshape", "lock.shield",
                             "exclamationmark.triangle", "terminal", "brain"}) {
        auto *symbol = new TWSymbolView(name, 22, symbols);
        symbol->setColor(Tokens::inkSecondary);
        symbolRow->addWidget(symbol);
    }
    symbolRow->addStretch();
    auto *flowBox = new QWidget(window);
    auto *flowColumn = new QVBoxLayout(flowBox);
    flowColumn->setContentsMargins(0, 0, 0, 0);
    flowColumn->addWidget(chips);
    flowColumn->addWidget(symbols);
    put(1, section("Flow layout and symbols", flowBox, window));
    ++r;

    // The skeletons take their shimmer from the window kit and bring none of their own, here and
    // in the two further skeleton sections below.
    TWListSkeleton::Options listOptions;
    listOptions.rows = 3;
    listOptions.glyph = 24;
    listOptions.trailing = true;
    listOptions.dividers = true;
    put(0,
        section("List skeleton", new TWListSkeleton(kit.ui.shimmer(), listOptions, window),
                window));
    TWCardSkeleton::Options cardOptions;
    cardOptions.cards = 2;
    put(1,
        section("Card skeleton", new TWCardSkeleton(kit.ui.shimmer(), cardOptions, window),
                window));
    ++r;

    TWEmptyState::Options empty;
    empty.systemImage = "tray";
    empty.title = "No rooms yet";
    empty.message = "Start a room and your agents will gather here.";
    empty.actionTitle = "New room";
    // The two actions are empty functions: the sample shows both buttons, and pressing them has no
    // effect.
    empty.action = [] {};
    empty.secondaryTitle = "Learn more";
    empty.secondaryAction = [] {};
    empty.footnote = "The last refresh failed.";
    empty.size = TWEmptyState::Size::Embedded;
    put(0, section("Empty state", new TWEmptyState(empty, window), window));

    auto *clips = new QWidget(window);
    auto *clipRow = new QHBoxLayout(clips);
    clipRow->setContentsMargins(0, 0, 0, 0);
    auto *gif = new TWGIFView(kit.ui.gifs().load("kit-sample"), TWClipLoop::forever(),
                              std::chrono::seconds(2), kit.clock, clips);
    // Fixed sizes for the clip views keep the row's layout the same whatever size the clip itself
    // has.
    gif->setFixedSize(96, 72);
    clipRow->addWidget(gif);
    auto *video = new TWVideoView(kit.ui.videos().load("kit-sample", "mp4"), TWClipLoop::forever(),
                                  false, std::chrono::seconds(2), kit.clock, clips);
    video->setFixedSize(128, 96);
    clipRow->addWidget(video);
    auto *cueTarget = new TWNewRoomButton(clips);
    clipRow->addSpacing(40);
    clipRow->addWidget(cueTarget);
    clipRow->addStretch();
    new AttentionCueTarget(cueTarget, QStringLiteral("gallery-newRoom"), AttentionCue::Edge::Top);
    put(1, section("Clips and an attention cue", clips, window));
    ++r;

    put(0,
        section("Files skeleton",
                new TWFilesSkeleton(kit.ui.shimmer(), 2, {2, 3}, QStringLiteral("Loading files"),
                                    window),
                window));
    auto *states = new QWidget(window);
    auto *stateColumn = new QVBoxLayout(states);
    stateColumn->setContentsMargins(0, 0, 0, 0);
    stateColumn->addWidget(new TWErrorState(
        QStringLiteral("Couldn't load rooms"),
        QStringLiteral("The server did not answer. Check the "
                       "connection and try again."),
        QStringLiteral("Try again"), [] {}, states));
    auto *loading = new TWLoadingState(QStringLiteral("Loading rooms"), states);
    // Holds the loading view to a strip of 90 pixels, so its height here does not depend on how
    // much room is left over.
    loading->setFixedHeight(90);
    stateColumn->addWidget(loading);
    put(1, section("Error and loading states", states, window));
    ++r;

    // Takes the height left over when the window is taller than its content, so the grid is not
    // pulled apart.
    outer->addStretch(1);
    // Comes last, when the window already holds all its views. The help object is a member of the
    // kit and not a local, so it is still there after this function returns.
    kit.ui.attachWindow(window, kit.help, nullptr);
    return window;
}

// Fills in one dialog with a scope, people, two actions, a cancel title and a text entry, so a
// single picture shows these parts together. The handlers accept the typed text and drop it, so
// nothing is renamed or duplicated.
TWDialogSpec sampleDialog()
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Entry;
    spec.key = "gallery.rename";
    spec.symbol = "door.left.hand.open";
    spec.scope = "Design team";
    spec.title = "Rename this room?";
    spec.body = "Agents keep working while the name changes; they see the new name at once.";
    spec.who = {{"Ada", true, std::nullopt}, {"Grace Hopper", false, std::nullopt}};
    spec.primary = {"Rename", [](const QString &) {}};
    spec.secondary = TWDialogSpec::Action {"Duplicate", [](const QString &) {}};
    spec.cancelTitle = "Cancel";
    spec.entry = TWDialogSpec::Entry {"Design review", "Room name"};
    return spec;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write light and dark PNGs into <dir> and quit."),
                                  QStringLiteral("dir"));
    parser.addOption(screenshot);
    // Ends the program itself for --help and for an option it does not know, so the code below
    // runs only with a valid command line.
    parser.process(app);

    // Made after the application object and therefore destroyed before it, as objects that work
    // with widgets need.
    Kit kit(app);
    Theme &theme = kit.ui.theme();

    if (!parser.isSet(screenshot)) {
        // Only the interactive window follows the desktop's appearance. Screenshot mode sets the
        // scheme itself, so that the pictures do not depend on the machine's settings.
        theme.watchDesktop();
        QWidget *window = buildGallery(kit);
        window->resize(1120, 1700);
        window->show();
        return app.exec();
    }

    const QDir dir(parser.value(screenshot));
    // Creates missing parent folders too and accepts a folder that already exists. If it cannot be
    // made, the saves below fail, are counted, and turn the exit code into 1.
    QDir().mkpath(dir.path());
    // Set once before the first window is built, so both schemes are taken under the same motion
    // setting.
    theme.setReduceMotionOverride(true);
    const QList<std::pair<ColorScheme, QString>> schemes {{ColorScheme::Light, "light"},
                                                          {ColorScheme::Dark, "dark"}};
    int failures = 0;
    // One scheme after another from the event loop: build, let layouts settle and the video
    // poster arrive, grab the gallery, post the dialog, grab the card with its shadow.
    std::function<void(qsizetype)> shoot = [&](qsizetype index) {
        // The chain ends when the index has passed the last scheme, here at 2. One failed picture
        // out of the four is enough for exit code 1, but the remaining pictures are still taken.
        if (index == schemes.size()) {
            QCoreApplication::exit(failures == 0 ? 0 : 1);
            return;
        }
        const auto &[scheme, schemeName] = schemes.at(index);
        // A separate copy, because the timer functions below run after this call has returned and
        // carry the name with them. A structured binding could not be captured by a lambda before
        // C++20.
        const QString name = schemeName;
        theme.setSchemeOverride(scheme);
        QWidget *window = buildGallery(kit);
        window->resize(1120, 1700);
        window->show();
        QApplication::setActiveWindow(window);
        // The window, index and name are captured by value, as they are local to this call. What
        // is captured by reference lives in main, which stays inside app.exec() until the last
        // picture. Giving the window as context drops the callback if the window is destroyed
        // first.
        QTimer::singleShot(2500, window, [&, window, index, name] {
            // Taken before the dialog is posted, so the gallery picture shows the views without a
            // dialog over them.
            if (!window->grab().save(dir.filePath("kit-gallery-" + name + ".png")))
                ++failures;
            auto *requester = new TWDialogRequester(kit.ui.dialogs(), window); // the window owns it
            requester->setSpec(sampleDialog());
            QTimer::singleShot(300, window, [&, window, requester, index, name] {
                QRect area = window->rect();
                // Without a card the whole window is saved. Otherwise the margin leaves room for
                // the shadow, with more below than above: a card of 400 by 300 at (360, 200) gives
                // an area of 520 by 420 at (300, 160). Clipping to the window keeps the area from
                // reaching outside it.
                if (auto *card = window->findChild<TWDialogCard *>())
                    area = card->geometry().adjusted(-60, -40, 60, 80).intersected(window->rect());
                if (!window->grab(area).save(dir.filePath("kit-dialog-" + name + ".png")))
                    ++failures;
                // Withdraws the dialog while its window still exists, so it is not left posted in
                // the kit that the next window shares.
                requester->setSpec(std::nullopt);
                // Deferred, because this code runs in a timer callback tied to the window. The
                // next call builds and shows its own window first; this one goes when control is
                // back in the event loop.
                window->deleteLater();
                shoot(index + 1);
            });
        });
    };
    // Starts the first round from inside the event loop, as the later rounds do, so that exit
    // always has a running loop to end.
    QTimer::singleShot(0, &app, [&] { shoot(0); });
    return app.exec();
}
