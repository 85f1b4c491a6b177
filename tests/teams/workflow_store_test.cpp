// The Steps store over real files in a temporary folder: every operation's state, files and
// callbacks, the files byte for byte, their permissions and their removal, and files that fail
// to read, which are kept aside.
#include "teams/steps/builtin_recipes.h"
#include "teams/steps/workflow_recipe_folder_store.h"

#include "manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace workflow_store_test {

namespace {

using Progress = WorkflowStepProgress;
using Source = WorkflowStepProgress::Source;

const QString room = QStringLiteral("room_1");

// Counts from the start of 2001 in UTC, the same zero point as the numbers in the progress file,
// so at(60) is stored as 60.
QDateTime at(int seconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

// Each call gives its steps new random ids, so two calls with the same arguments make lists that
// differ. With steps at 0 the list has no phases, which the store refuses to save.
WorkflowRecipe list(const QString &id, const QString &name, int steps)
{
    WorkflowRecipe made {id, name, QStringLiteral("Summary of ") + name, {}};
    for (int i = 1; i <= steps; ++i)
        made.phases.append({QUuid::createUuid(), QStringLiteral("Step %1").arg(i), QString()});
    return made;
}

// Builds an expected value. The two times are easily swapped: when is the last change and started
// is the start of the run. Passing {} for when means that nothing has changed since the run began.
Progress progress(int current, Source source, std::optional<QDateTime> when, int run = 1,
                  std::optional<QDateTime> started = std::nullopt)
{
    Progress p;
    p.current = current;
    p.source = source;
    p.at = when;
    p.run = run;
    p.runStartedAt = started;
    return p;
}

// Members are destroyed in reverse order, so the store goes before the clock it was given and
// before the temporary folder is removed. Keep dir and clock declared above store.
class WorkflowStoreTest : public testing::Test
{
protected:
    // The temporary folder starts without this subfolder, so a test that doesn't call writeFile
    // also relies on the store to create it at its first write.
    QString folder() const { return dir.path() + QStringLiteral("/Tallowin/recipes"); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QByteArray file(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The file is closed when f goes out of scope, so the bytes are on disk before a store is
    // opened on them. A failed ASSERT leaves this helper only; the calling test carries on.
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Replaces any earlier store, so a reference from a previous call must not be used afterwards.
    // The callbacks are attached after construction, which means calls records nothing about the
    // initial reading of the files.
    WorkflowRecipeFolderStore &open()
    {
        store = std::make_unique<WorkflowRecipeFolderStore>(folder(), clock);
        store->onChanged = [this] { calls << QStringLiteral("changed"); };
        store->onProgressChanged
            = [this](const QString &scope) { calls << QStringLiteral("progress ") + scope; };
        return *store;
    }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    std::unique_ptr<WorkflowRecipeFolderStore> store;
    // Callbacks in the order they came, as "changed" or "progress " followed by the scope.
    QStringList calls;
};

} // namespace

// One row: a set-up (whose calls are forgotten), an action, and what it leaves.
struct StoreCase
{
    const char *name;
    // These two take the base type, so set-ups and actions go through the general store interface,
    // while check gets the folder store. The rows' generic lambdas take their parameter type from
    // these signatures.
    std::function<void(WorkflowRecipeStore &)> setUp;
    std::function<void(WorkflowRecipeStore &)> act;
    std::function<void(const WorkflowRecipeFolderStore &)> check;
    // The exact callbacks of act alone, in order. An empty list requires that act tells no one.
    QStringList calls;
};

// Kept in a static because list() makes random step ids: the rows and the fixture must all see the
// same ids, or the equality checks would fail. It has 4 steps, so a finished run stands at 5.
const WorkflowRecipe &listA()
{
    static const WorkflowRecipe made = list(QStringLiteral("list-a"), QStringLiteral("A list"), 4);
    return made;
}
// It has 3 steps, so a finished run stands at 4, the number that the card and restart rows below
// depend on.
const WorkflowRecipe &listB()
{
    static const WorkflowRecipe made = list(QStringLiteral("list-b"), QStringLiteral("B list"), 3);
    return made;
}

// Arming and restoring report the change of list first and the change of progress second. The
// comparison is by order, so swapping the two callbacks in the store breaks many rows.
const QStringList armCalls {QStringLiteral("changed"), QStringLiteral("progress room_1")};
const QStringList progressCall {QStringLiteral("progress room_1")};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class WorkflowStoreCases
    : public WorkflowStoreTest
    , public testing::WithParamInterface<StoreCase>
{
};

TEST_P(WorkflowStoreCases, ActsAsTabled)
{
    WorkflowRecipeFolderStore &s = open();
    // Both lists are saved before setUp, so a row can arm either without saving it first, and
    // custom() starts with two entries.
    s.saveCustom(listA());
    s.saveCustom(listB());
    GetParam().setUp(s);
    // Forgets the callbacks of the two saves and of setUp, so the comparison below covers act
    // alone.
    calls.clear();
    GetParam().act(s);
    EXPECT_EQ(calls, GetParam().calls);
    GetParam().check(s);
    // What is kept is what a new store reads back (stashes aside).
    const WorkflowRecipeFolderStore reread(folder(), clock);
    // The first store is still open and has been given no chance to flush, so these comparisons
    // hold only if each operation has written its files by the time it returns.
    EXPECT_EQ(reread.custom(), s.custom());
    EXPECT_EQ(reread.activeByScope(), s.activeByScope());
    EXPECT_EQ(reread.progressByScope(), s.progressByScope());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WorkflowStoreCases,
    testing::Values(
        StoreCase {"ArmAnotherThenRestoreBringsTheFirstBackWithItsProgress",
                   [](auto &s) {
                       // After this the stash holds list A with its progress: marking step 2 moved
                       // current to 3 at at(2), and arming B put that pair aside. The action's
                       // fallback is list-b, so getting A back shows that a stash wins over the
                       // fallback.
                       s.arm(listA(), room, at(1));
                       s.markStep(2, room, at(2));
                       s.arm(listB(), room, at(3));
                   },
                   [](auto &s) { s.restoreArm(room, QStringLiteral("list-b")); },
                   [](const auto &s) {
                       EXPECT_EQ(s.activeRecipe(room), listA());
                       EXPECT_EQ(s.progress(room), progress(3, Source::human(), at(2), 1, at(1)));
                       // A stash is used once: restoring consumes it.
                       EXPECT_TRUE(s.armStashByScope().isEmpty());
                   },
                   armCalls},
        StoreCase {"ASecondRestoreArmsTheFallbackWithoutProgress",
                   [](auto &s) {
                       // The restore here uses up the stash that arming B made and leaves A armed.
                       // The action then finds no stash and has just the fallback to go by.
                       s.arm(listA(), room, at(1));
                       s.arm(listB(), room, at(3));
                       s.restoreArm(room, std::nullopt);
                   },
                   [](auto &s) { s.restoreArm(room, QStringLiteral("list-b")); },
                   [](const auto &s) {
                       EXPECT_EQ(s.activeByScope().value(room), u"list-b");
                       // The fallback is armed without a progress entry, yet progress() still
                       // answers, with the initial value. Use progressByScope() to tell "none
                       // stored" from "at step one".
                       EXPECT_FALSE(s.progressByScope().contains(room));
                       EXPECT_EQ(s.progress(room), Progress::initial());
                   },
                   armCalls},
        StoreCase {"RestoreWithoutStashOrFallbackClears",
                   [](auto &s) {
                       // Each pair arms an unarmed room and undoes it, so room ends unarmed with
                       // its stash consumed. The action therefore has nothing to change, but both
                       // callbacks are still expected.
                       s.arm(listA(), room, at(1));
                       s.restoreArm(room, std::nullopt);
                       s.arm(listA(), room, at(1));
                       s.restoreArm(room, std::nullopt);
                   },
                   [](auto &s) { s.restoreArm(room, std::nullopt); },
                   [](const auto &s) {
                       EXPECT_TRUE(s.activeByScope().isEmpty());
                       EXPECT_TRUE(s.progressByScope().isEmpty());
                   },
                   armCalls},
        StoreCase {"RestoreAfterArmingAnUnarmedScopeUnarmsIt",
                   [](auto &s) { s.arm(listA(), room, at(1)); },
                   [](auto &s) { s.restoreArm(room, std::nullopt); },
                   [](const auto &s) {
                       // Room had no list before its one arm, so undoing that arm must remove the
                       // progress entry together with the armed list.
                       EXPECT_FALSE(s.activeRecipe(room));
                       EXPECT_FALSE(s.progressByScope().contains(room));
                   },
                   armCalls},
        StoreCase {"DisarmKeepsTheStashOfTheLastArm",
                   [](auto &s) {
                       // Arming B stashes A, and disarm clears the armed list but not that stash.
                       // The restore can therefore bring A back past the disarm.
                       s.arm(listA(), room, at(1));
                       s.arm(listB(), room, at(2));
                       s.disarm(room);
                   },
                   [](auto &s) { s.restoreArm(room, std::nullopt); },
                   [](const auto &s) {
                       EXPECT_EQ(s.activeRecipe(room), listA());
                       // A was armed at at(1) and never marked, so it returns at step 1 with a run
                       // start but no time of change.
                       EXPECT_EQ(s.progress(room), progress(1, Source::human(), {}, 1, at(1)));
                   },
                   armCalls},
        StoreCase {"ArmingTheArmedListKeepsItsProgressEvenNone",
                   [](auto &s) {
                       // Gets A armed with no stored progress: the first restore undoes the arm,
                       // and the second finds no stash and arms its fallback.
                       s.arm(listA(), room, at(1));
                       s.restoreArm(room, std::nullopt);
                       s.restoreArm(room, QStringLiteral("list-a"));
                   },
                   [](auto &s) { s.arm(listA(), room, at(5)); },
                   [](const auto &s) {
                       EXPECT_EQ(s.activeRecipe(room), listA());
                       // Arming the list that is already armed must not create a fresh entry, so
                       // at(5) shows up nowhere.
                       EXPECT_FALSE(s.progressByScope().contains(room));
                       // Even this arm replaces the stash, here with the same list and its missing
                       // progress. A later restore would lead back to list-a without progress.
                       EXPECT_EQ(s.armStashByScope().value(room),
                                 (WorkflowRecipeStore::ScopeArm {QStringLiteral("list-a"), {}}));
                   },
                   armCalls},
        StoreCase {"RestoreOfADeletedListClearsDespiteAFallback",
                   [](auto &s) {
                       // The stash still names list-a when that list is deleted. A stash that
                       // exists decides the outcome, so the restore clears the room and does not
                       // turn to list-b.
                       s.arm(listA(), room, at(1));
                       s.arm(listB(), room, at(2));
                       s.deleteCustom(QStringLiteral("list-a"));
                   },
                   [](auto &s) { s.restoreArm(room, QStringLiteral("list-b")); },
                   [](const auto &s) { EXPECT_TRUE(s.activeByScope().isEmpty()); }, armCalls},
        StoreCase {"InvalidListsAreDroppedSilently",
                   [](auto &) {},
                   [](auto &s) {
                       // Each of these breaks one rule: a capital letter in the id, a space in the
                       // id, and a valid id without steps. A caller gets no callback to tell it
                       // that the save was refused.
                       s.saveCustom(list(QStringLiteral("Standard"), QStringLiteral("X"), 1));
                       s.saveCustom(list(QStringLiteral("a b"), QStringLiteral("X"), 1));
                       s.saveCustom(list(QStringLiteral("empty"), QStringLiteral("X"), 0));
                   },
                   [](const auto &s) {
                       EXPECT_EQ(s.custom(), (QList {listA(), listB()}));
                   },
                   {}},
        StoreCase {
            "AUserListOverridesTheBuiltInOneAndItsDeletionBringsItBack",
            [](auto &s) {
                // Saving under a built-in id hides the built-in list. isBundled() stays true
                // meanwhile, since it answers for the id and not for the version in effect.
                s.saveCustom(list(QStringLiteral("standard-ticket"), QStringLiteral("Mine"), 1));
                EXPECT_EQ(s.recipe(QStringLiteral("standard-ticket"))->name, u"Mine");
                EXPECT_TRUE(s.isBundled(QStringLiteral("standard-ticket")));
            },
            [](auto &s) { s.deleteCustom(QStringLiteral("standard-ticket")); },
            [](const auto &s) {
                // Deletion removes the user's version alone, so the lookup falls through to the
                // built-in list.
                EXPECT_EQ(s.recipe(QStringLiteral("standard-ticket")), builtInRecipes().front());
                EXPECT_TRUE(s.isBundled(QStringLiteral("standard-ticket")));
                EXPECT_FALSE(s.isBundled(QStringLiteral("list-a")));
            },
            {QStringLiteral("changed")}},
        StoreCase {"DeletingAnArmedListKeepsItsArmAndProgress",
                   [](auto &s) {
                       s.arm(listA(), room, at(1));
                       s.markStep(1, room, at(2));
                   },
                   [](auto &s) { s.deleteCustom(QStringLiteral("list-a")); },
                   [](const auto &s) {
                       // The armed id outlives its list, so a scope can be armed while
                       // activeRecipe() is empty. Callers have to handle that combination.
                       EXPECT_EQ(s.activeByScope().value(room), u"list-a");
                       EXPECT_FALSE(s.activeRecipe(room));
                       // Marking step 1 had moved current to 2, and the deletion leaves that
                       // alone.
                       EXPECT_EQ(s.progress(room).current, 2);
                   },
                   {QStringLiteral("changed")}},
        StoreCase {"MarkingALaterStepDoesItAndEveryEarlierOne",
                   [](auto &s) {
                       // Marking step 1 leaves current at 2. Marking step 3 then sets it to 4,
                       // which counts step 2 as done too; the time of change moves to at(3) while
                       // the run start stays at at(1).
                       s.arm(listA(), room, at(1));
                       s.markStep(1, room, at(2));
                   },
                   [](auto &s) { s.markStep(3, room, at(3)); },
                   [](const auto &s) {
                       EXPECT_EQ(s.progress(room), progress(4, Source::human(), at(3), 1, at(1)));
                   },
                   progressCall},
        StoreCase {"UnmarkingAnEarlierStepGoesBackToIt",
                   [](auto &s) {
                       // Marking step 3 puts current at 4, so step 1 is already done when it is
                       // marked again. A mark on a step before current sets current to that step,
                       // here 1, instead of the one after it.
                       s.arm(listA(), room, at(1));
                       s.markStep(3, room, at(2));
                   },
                   [](auto &s) { s.markStep(1, room, at(3)); },
                   [](const auto &s) { EXPECT_EQ(s.progress(room).current, 1); }, progressCall},
        StoreCase {"MarkingOutsideTheListDoesNothing",
                   [](auto &s) {
                       s.arm(listA(), room, at(1));
                       s.markStep(1, room, at(2));
                   },
                   [](auto &s) {
                       // The list has steps 1 to 4, so 0 and 5 fall just outside it, and the last
                       // call names a scope with no armed list. The unchanged time in the check
                       // shows that not even the timestamp was touched.
                       s.markStep(0, room, at(3));
                       s.markStep(5, room, at(3));
                       s.markStep(1, QStringLiteral("unarmed"), at(3));
                   },
                   [](const auto &s) { EXPECT_EQ(s.progress(room).at, at(2)); },
                   {}},
        StoreCase {"CardsAtTheCurrentStepOrBeyondTheEndDoNothing",
                   [](auto &s) {
                       s.arm(listB(), room, at(1));
                       s.markStep(1, room, at(2));
                   },
                   [](auto &s) {
                       // With current at 2 of 3 steps, 2 is no advance and 5 lies beyond the
                       // finished position 4. Step 1 is refused despite the true flag, because a
                       // new run can start only once the current one is finished.
                       EXPECT_FALSE(s.advanceFromCards(2, room, at(3), false));
                       EXPECT_FALSE(s.advanceFromCards(5, room, at(3), false));
                       EXPECT_FALSE(s.advanceFromCards(1, room, at(3), true));
                   },
                   [](const auto &s) { EXPECT_EQ(s.progress(room).current, 2); },
                   {}},
        StoreCase {"CardsJustPastTheEndFinishTheRun",
                   [](auto &s) {
                       s.arm(listB(), room, at(1));
                       // Leaves current at 2, so the jump to 4 passes step 3. For a list of 3
                       // steps, 4 is the finished position and the highest number accepted from
                       // cards.
                       s.markStep(1, room, at(2));
                   },
                   [](auto &s) { EXPECT_TRUE(s.advanceFromCards(4, room, at(3), false)); },
                   [](const auto &s) {
                       EXPECT_EQ(s.progress(room), progress(4, Source::cards(), at(3), 1, at(1)));
                   },
                   progressCall},
        StoreCase {"AFreshStepOneCardAfterTheFinishStartsTheNextRun",
                   [](auto &s) {
                       s.arm(listB(), room, at(1));
                       // Position 4 of a 3-step list is a finished run, here run 2. The false flag
                       // makes the same call do nothing, so the flag alone separates this from the
                       // action.
                       s.setProgress(progress(4, Source::human(), at(9), 2), room);
                       EXPECT_FALSE(s.advanceFromCards(1, room, at(10), false));
                   },
                   [](auto &s) { EXPECT_TRUE(s.advanceFromCards(1, room, at(10), true)); },
                   [](const auto &s) {
                       // The run goes from 2 to 3 and counts as started at at(9), when the
                       // previous one last changed, while at(10) becomes the time of change.
                       EXPECT_EQ(s.progress(room), progress(1, Source::cards(), at(10), 3, at(9)));
                   },
                   progressCall},
        StoreCase {"RestartingAnUnfinishedRunGoesBackToRunOne",
                   [](auto &s) {
                       s.arm(listB(), room, at(1));
                       // Current is 2 of 3 steps, so run 3 is unfinished.
                       s.setProgress(progress(2, Source::human(), at(9), 3), room);
                   },
                   [](auto &s) { s.restartRun(room, at(10)); },
                   [](const auto &s) {
                       // The run number drops from 3 to 1, the time of change is cleared and the
                       // run starts at the moment of the restart. A finished run behaves
                       // differently, as the next row shows.
                       EXPECT_EQ(s.progress(room), progress(1, Source::human(), {}, 1, at(10)));
                   },
                   progressCall},
        StoreCase {"RestartingAFinishedRunStartsTheNext",
                   [](auto &s) {
                       s.arm(listB(), room, at(1));
                       s.setProgress(progress(4, Source::human(), at(9), 3), room);
                   },
                   [](auto &s) { s.restartRun(room, at(10)); },
                   [](const auto &s) {
                       // The finished run 3 is followed by run 4, which starts at at(9), the last
                       // change of run 3, and has at(10) as its own time of change.
                       EXPECT_EQ(s.progress(room), progress(1, Source::human(), at(10), 4, at(9)));
                   },
                   progressCall},
        StoreCase {"RestartingWithoutStoredProgressDoesNothing",
                   [](auto &s) {
                       // The restore removes the progress entry that arming made. Restarting must
                       // then leave the entry absent and not create one.
                       s.arm(listB(), room, at(1));
                       s.restoreArm(room, QStringLiteral("list-b"));
                   },
                   [](auto &s) { s.restartRun(room, at(10)); },
                   [](const auto &s) { EXPECT_FALSE(s.progressByScope().contains(room)); },
                   {}},
        StoreCase {"AdoptingWritesButTellsNoOne",
                   [](auto &s) { s.arm(listB(), room, at(1)); },
                   [](auto &s) {
                       // No callback may come from this, but the value must still reach the file:
                       // the comparison with a newly opened store covers that. Progress for a
                       // scope with no armed list is dropped.
                       s.adoptProgress(progress(3, Source::reported("B"), at(5)), room);
                       s.adoptProgress(progress(2, Source::human(), at(5)),
                                       QStringLiteral("unarmed"));
                   },
                   [](const auto &s) {
                       EXPECT_EQ(s.progress(room).current, 3);
                       EXPECT_FALSE(s.progressByScope().contains(QStringLiteral("unarmed")));
                   },
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkflowStoreTest, WritesCompactSortedOwnerOnlyFilesAndDeletesThemWhenEmpty)
{
    WorkflowRecipeFolderStore &s = open();
    QSignalSpy lists(&s, &WorkflowRecipeStore::recipesChanged);
    QSignalSpy arms(&s, &WorkflowRecipeStore::activeByScopeChanged);
    // The escaped quotes in the detail check that the file's JSON escapes them, and the lower-case
    // id checks that it is written in upper case.
    WorkflowRecipe weekly {QStringLiteral("weekly-report"),
                           QStringLiteral("Weekly Report"),
                           QStringLiteral("Once a week."),
                           {{QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"),
                             QStringLiteral("Gather"), QStringLiteral("Collect \"it\"")}}};
    s.saveCustom(weekly);
    s.arm(weekly, room, at(60));
    // The half second shows that times keep their fraction: 90 s and 500 ms are written as 90.5.
    s.markStep(1, room, at(90).addMSecs(500));

    // The comparison is byte for byte, so the keys must be sorted, with no spaces and no line
    // break at the end.
    EXPECT_EQ(file(WorkflowRecipeFolderStore::recipesFile),
              QByteArray(R"([{"id":"weekly-report","name":"Weekly Report","phases":[{"detail":)"
                         R"("Collect \"it\"","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":)"
                         R"("Gather"}],"summary":"Once a week."}])"));
    EXPECT_EQ(file(WorkflowRecipeFolderStore::activeFile),
              QByteArray(R"({"room_1":"weekly-report"})"));
    // The run start of 60 comes from arm and the 90.5 from markStep. Marking step 1 gives a
    // current of 2, which for this one-step list is the finished position.
    EXPECT_EQ(file(WorkflowRecipeFolderStore::progressFile),
              QByteArray(R"({"room_1":{"at":90.5,"current":2,"run":1,"runStartedAt":60,)"
                         R"("source":{"human":{}}}})"));
    // Masks the permissions down to the owner, group and other bits. Qt also reports bits for the
    // current user, which would make a plain comparison fail.
    for (const QString &name :
         {WorkflowRecipeFolderStore::recipesFile, WorkflowRecipeFolderStore::activeFile,
          WorkflowRecipeFolderStore::progressFile})
        EXPECT_EQ(QFileInfo(path(name)).permissions()
                      & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                         | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                         | QFileDevice::ReadOther | QFileDevice::WriteOther
                         | QFileDevice::ExeOther),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << name.toStdString();
    // One save and one arm happened, so each signal came once. Marking a step emits neither of
    // them.
    EXPECT_EQ(lists.size(), 1);
    EXPECT_EQ(arms.size(), 1);

    // Disarming empties both the active and the progress map, and the deletion then empties the
    // user lists. An empty collection removes its file; no empty {} or [] is left behind.
    s.disarm(room);
    s.deleteCustom(QStringLiteral("weekly-report"));
    EXPECT_FALSE(QFileInfo::exists(path(WorkflowRecipeFolderStore::activeFile)));
    EXPECT_FALSE(QFileInfo::exists(path(WorkflowRecipeFolderStore::progressFile)));
    EXPECT_FALSE(QFileInfo::exists(path(WorkflowRecipeFolderStore::recipesFile)));
}

TEST_F(WorkflowStoreTest, ListsComeSortedByNameWithUserListsOverBuiltInOnes)
{
    WorkflowRecipeFolderStore &s = open();
    s.saveCustom(list(QStringLiteral("zeta"), QStringLiteral("alpha"), 1));
    // Takes the id of a built-in list under another name, so it must appear once, at the place its
    // new name sorts to.
    s.saveCustom(list(QStringLiteral("bugfix-fast"), QStringLiteral("Zulu fix"), 2));
    QStringList ids;
    for (const WorkflowRecipe &r : s.recipes())
        ids << r.id;
    // The order follows names, not ids: "alpha" (zeta) is first and "Zulu fix" (bugfix-fast) last.
    // Case is ignored, since by character code the lower-case "alpha" would come after "Zulu fix".
    EXPECT_EQ(ids, (QStringList {"zeta", "standard-ticket", "bugfix-fast"}));
    // The built-in lists stay as they were even while a user list takes the place of one.
    EXPECT_EQ(s.bundled(), builtInRecipes());
}

TEST_F(WorkflowStoreTest, AListWithoutSummaryLoadsNoUserListsAndIsKeptAsideAtTheNextSave)
{
    // The first list can be read and the second lacks its summary. One bad entry makes the whole
    // file count as unreadable, so the good list isn't loaded either.
    const QByteArray broken = R"([{"id":"good","name":"Good","summary":"s","phases":[{}]},)"
                              R"({"id":"bad","name":"Bad","phases":[]}])";
    writeFile(WorkflowRecipeFolderStore::recipesFile, broken);
    // Fails too, because a source needs exactly one key.
    writeFile(WorkflowRecipeFolderStore::progressFile, R"({"room_1":{"current":2,"source":{}}})");
    // The name of the file kept aside takes its time from this clock, so it is fixed here to make
    // that name predictable.
    clock.setWallClock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));

    WorkflowRecipeFolderStore &s = open();
    EXPECT_TRUE(s.custom().isEmpty());
    EXPECT_TRUE(s.progressByScope().isEmpty());
    // Reading touches nothing.
    EXPECT_EQ(file(WorkflowRecipeFolderStore::recipesFile), broken);

    // The unreadable bytes must be moved aside before the new file takes their place, or the
    // user's lists would be lost.
    s.saveCustom(list(QStringLiteral("new-one"), QStringLiteral("New"), 1));
    EXPECT_EQ(file(WorkflowRecipeFolderStore::recipesFile + ".unreadable-20260304T050607Z"),
              broken);
    // A fresh store reads the replacement normally and finds just the newly saved list.
    EXPECT_EQ(WorkflowRecipeFolderStore(folder(), clock).custom().size(), 1);
    // A second save keeps the aside file as it is.
    s.saveCustom(list(QStringLiteral("other"), QStringLiteral("Other"), 1));
    // By the second save the lists file can be read, so nothing more is set aside. The pattern
    // would also match a progress file kept aside, so saving lists must leave that unreadable file
    // alone.
    EXPECT_EQ(QDir(folder()).entryList({"*.unreadable-*"}).size(), 1);
}

} // namespace workflow_store_test
