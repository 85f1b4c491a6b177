// No slot a widget or its model calls does nothing until someone fills it: the scanner's cases,
// then the headers of the screens.
#include "idle_slots.h"

#include "test_environment.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace idle_slots_test {

namespace {

// One row of the scanner's table: a header's text and the slots that must be reported from it.
struct SlotCase
{
    const char *name;
    // May be a bare fragment: a `Hook<>` outside any struct still counts, because the scanner then
    // finds no enclosing type that could excuse it.
    const char *header;
    QStringList idle;
};

// Makes a failing row show its name rather than the whole header; gtest looks it up in the
// namespace of SlotCase.
void PrintTo(const SlotCase &row, std::ostream *out)
{
    *out << row.name;
}

// Adds nothing to the base, which supplies GetParam(); the class gives TEST_P and the
// instantiation below a common name to meet on.
class StructSlots : public testing::TestWithParam<SlotCase>
{
};

} // namespace

TEST_P(StructSlots, AreIdleWhenTheirDefaultDoesNothingAndNoReasonIsGiven)
{
    // Brings the found slots into the same "line name" form as the row's entries.
    QStringList names;
    for (const IdleSlot &slot : idleSlots(QString::fromUtf8(GetParam().header)))
        names.append(QStringLiteral("%1 %2").arg(slot.line).arg(slot.name));
    // Comparing the joined texts checks names, lines and order at once, and a failure prints both
    // lists in full.
    EXPECT_EQ(names.join(u", ").toStdString(), GetParam().idle.join(u", ").toStdString());
}

// Several rows pair a slot that counts with a near twin that does not. In
// EmptyFunctionOfACallbackStruct `perform` counts because its struct's name ends in Actions, while
// `measure` in Row has no default and is passed over. Panes declares a constructor without
// arguments, which excuses `account`, yet Sheet's `Sheet();` excuses none of its `m_` members, as
// the enclosing type is not looked at for those. In ReasonNotRightAbove a blank line ends the
// search for the reason, so `changed` is reported. In Parameters `onDone` starts a line like a
// member, but the comma after it rules it out.
INSTANTIATE_TEST_SUITE_P(
    Headers, StructSlots,
    testing::Values(
        SlotCase {
            "HookWithoutDefault", "struct S {\n    Hook<void()> onClose;\n};\n", {"2 onClose"}},
        SlotCase {
            "HookWithEmptyLambda", "    Hook<void()> onBuildOwn {[] {}};\n", {"1 onBuildOwn"}},
        SlotCase {"TaskThatOnlyReturns",
                  "    Hook<QCoro::Task<>()> refresh {[]() -> QCoro::Task<> { co_return; }};\n",
                  {"1 refresh"}},
        SlotCase {"EmptyValueAnswered",
                  "    Hook<Map()> readiness {[] { return Map {}; }};\n"
                  "    Hook<QWidget *(QWidget *)> page {[](QWidget *) -> QWidget * {\n"
                  "        return nullptr; }};\n"
                  "    Hook<bool()> ready = [] { return false; };\n",
                  {"1 readiness", "2 page", "4 ready"}},
        SlotCase {"TypeOverLines",
                  "    Hook<void(const QString &name,\n              const QStringList &ids)>\n"
                  "        onUse {[](const QString &, const QStringList &) {}};\n",
                  {"1 onUse"}},
        SlotCase {"EmptyFunctionOfACallbackStruct",
                  "struct Row {\n    struct Actions {\n        std::function<void()> perform;\n"
                  "    };\n    std::function<void()> measure;\n};\n"
                  "class Sheet : public QWidget {\n    struct Handlers\n    {\n"
                  "        std::function<void()> onDone = [] {};\n    };\n};\n",
                  {"3 perform", "10 onDone"}},
        SlotCase {"RequiredSlot", "    Required<void()> onClose;\n", {}},
        SlotCase {
            "DefaultThatActs",
            "    Hook<void(const QUrl &)> open {openInDesktopBrowser};\n"
            "    Hook<bool()> online {[] { return true; }};\n"
            "    Hook<QString(const QString &k)> label {[](const QString &k) { return k; }};\n",
            {}},
        SlotCase {"ReasonGiven",
                  "    // Optional: a listener; the row works without one.\n"
                  "    Hook<void()> changed;\n"
                  "    // Told when the list changes.\n"
                  "    // Optional: nobody needs to hear it.\n"
                  "    Hook<void()> listed;\n",
                  {}},
        SlotCase {"ReasonNotRightAbove",
                  "    // Optional: a listener.\n\n    Hook<void()> changed;\n"
                  "    // The close button (Optional: not a reason).\n    Hook<void()> onClose;\n",
                  {"3 changed", "5 onClose"}},
        SlotCase {"DefaultsGivenByTheConstructor",
                  "struct Panes\n{\n    Panes();\n    Hook<QWidget *(QWidget *)> account;\n};\n"
                  "struct Other\n{\n    Hook<QWidget *(QWidget *)> profile;\n};\n",
                  {"8 profile"}},
        SlotCase {"CommentedOut", "    // Hook<void()> gone;\n    /* Hook<void()> too; */\n", {}},
        SlotCase {"Parameters",
                  "    Widget(Hook<void()> onCancel,\n"
                  "           Hook<void()> onDone, QWidget *parent);\n"
                  "    using Step = Hook<QWidget *()>;\n",
                  {}},
        SlotCase {"ClassMembersGivenByTheirMaker",
                  "class Sheet : public QWidget\n{\n    Sheet();\n\nprivate:\n"
                  "    Hook<void()> m_onClose;\n"
                  "    std::function<void(const QString &)> m_onSave;\n"
                  "    const std::function<void()> m_onCancel;\n"
                  "    Hook<QCoro::Task<>()> m_refresh {[]() -> QCoro::Task<> { co_return; }};\n"
                  "};\n",
                  {"6 m_onClose", "7 m_onSave", "8 m_onCancel", "9 m_refresh"}},
        SlotCase {"ClassMembersThatMustBeGivenOrSayWhy",
                  "class Sheet : public QWidget\n{\n"
                  "    Required<void()> m_onClose;\n"
                  "    const Required<void(const QString &)> m_onSave;\n"
                  "    // Optional: the sheet's listener.\n"
                  "    std::function<void()> m_changed;\n"
                  "    const std::optional<std::function<void()>> m_onOpen;\n"
                  "    Hook<QList<Item>()> m_source {[] { return menuItems({}); }};\n"
                  "};\n",
                  {}},
        SlotCase {"AnyStructsFunctionGivenADefaultThatDoesNothing",
                  "struct FooterInputs\n{\n"
                  "    QList<File> files;\n"
                  "    std::function<void(const QString &)> onOpen = [](const QString &) {};\n"
                  "    std::function<void()> onShowAll = [] {};\n"
                  "    std::function<QString(int)> name;\n"
                  "    std::function<bool()> ready = [] { return true; };\n"
                  "};\n",
                  {"4 onOpen", "5 onShowAll"}}));

// Applies the same scanner to the real headers under `slotFolders`; a slot added there without a
// default that acts or a reason above it makes this test fail.
TEST(IdleSlots, NoScreenHeaderHoldsOne)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    // A folder that does not exist yields no headers and so an empty list, which the next check
    // would accept; this stops the test first when the root is wrong.
    ASSERT_FALSE(QDir(source + QStringLiteral("/src/ui/teams")).isEmpty()) << "the tree was read";
    // Compared as text with "" so that a failure prints each slot as "path:line name", one to a
    // line.
    EXPECT_EQ(idleSlotsUnder(source, slotFolders).join(u"\n").toStdString(), "");
}

} // namespace idle_slots_test
