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

struct SlotCase
{
    const char *name;
    const char *header;
    QStringList idle;
};

void PrintTo(const SlotCase &row, std::ostream *out)
{
    *out << row.name;
}

class StructSlots : public testing::TestWithParam<SlotCase>
{
};

} // namespace

TEST_P(StructSlots, AreIdleWhenTheirDefaultDoesNothingAndNoReasonIsGiven)
{
    QStringList names;
    for (const IdleSlot &slot : idleSlots(QString::fromUtf8(GetParam().header)))
        names.append(QStringLiteral("%1 %2").arg(slot.line).arg(slot.name));
    EXPECT_EQ(names.join(u", ").toStdString(), GetParam().idle.join(u", ").toStdString());
}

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
                  {}}));

TEST(IdleSlots, NoScreenHeaderHoldsOne)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    ASSERT_FALSE(QDir(source + QStringLiteral("/src/ui/teams")).isEmpty()) << "the tree was read";
    // Class members not yet given as their class is made; each leaves the list once its owner
    // takes it as a Required and every road that builds the widget gives one.
    const QStringList waiting {
        QStringLiteral("src/ui/agents/embedded_model_cleanup_dialog.h m_window"),
        QStringLiteral("src/ui/artifacts/artifact_nav_rail.h m_onSelect"),
        QStringLiteral("src/ui/artifacts/edit_object_sheet.h m_onCancel"),
        QStringLiteral("src/ui/artifacts/edit_object_sheet.h m_onSave"),
        QStringLiteral("src/ui/artifacts/files_destination.h m_onOpen"),
        QStringLiteral("src/ui/auth/auth_sheet_controller.h m_onComplete"),
        QStringLiteral("src/ui/chrome/graph_destination.h m_onOpenObject"),
        QStringLiteral("src/ui/composer/models/composer_view_model.h m_onSend"),
        QStringLiteral("src/ui/coordination/coordination_view.h m_onConsumePendingTask"),
        QStringLiteral("src/ui/coordination/models/coordination_view_model.h m_roster"),
        QStringLiteral("src/ui/discussion/discussion_feed_view.h m_hasNewer"),
        QStringLiteral("src/ui/discussion/discussion_feed_view.h m_loadNewest"),
        QStringLiteral("src/ui/discussion/discussion_thread_view.h m_onClose"),
        QStringLiteral("src/ui/discussion/message_fold_view.h m_onFold"),
        QStringLiteral("src/ui/discussion/models/decision_card_model.h m_onChoose"),
        QStringLiteral("src/ui/discussion/models/orchestration_sheet_models.h m_onApplied"),
        QStringLiteral("src/ui/discussion/models/orchestration_sheet_models.h m_onClose"),
        QStringLiteral("src/ui/discussion/recipe_run_pill.h m_onDismiss"),
        QStringLiteral("src/ui/discussion/staffing_views.h m_nameOf"),
        QStringLiteral("src/ui/hosting/hosting_settings_group.h m_openFolder"),
        QStringLiteral("src/ui/hosting/project_details_sheet.h m_onClose"),
        QStringLiteral("src/ui/journal/journal_needs_you_bar.h m_onOpenRoom"),
        QStringLiteral("src/ui/journal/journal_needs_you_bar.h m_onOpenRooms"),
        QStringLiteral("src/ui/kit/dialog_host.h m_dismiss"),
        QStringLiteral("src/ui/kit/selectable_text_view.h m_onDiscuss"),
        QStringLiteral("src/ui/memory/activity_view.h m_onOpen"),
        QStringLiteral("src/ui/memory/collections_list_view.h m_onSelect"),
        QStringLiteral("src/ui/memory/context_panel.h m_onOpenRelated"),
        QStringLiteral("src/ui/memory/decision_intake_view.h m_onClose"),
        QStringLiteral("src/ui/memory/graph/graph_canvas.h m_onOpenObject"),
        QStringLiteral("src/ui/memory/graph/graph_tree_view.h m_onOpenObject"),
        QStringLiteral("src/ui/memory/graph/graph_view.h m_onOpenObject"),
        QStringLiteral("src/ui/memory/graph/graph_why_panel.h m_onOpen"),
        QStringLiteral("src/ui/memory/graph_root_picker.h m_onPick"),
        QStringLiteral("src/ui/memory/link_object_sheet.h m_onClose"),
        QStringLiteral("src/ui/memory/link_object_sheet.h m_onCreated"),
        QStringLiteral("src/ui/memory/object_context_tab.h m_onOpenRelated"),
        QStringLiteral("src/ui/memory/objects_view.h m_onOpenObject"),
        QStringLiteral("src/ui/memory/search/search_view.h m_onOpen"),
        QStringLiteral("src/ui/onboarding/cli_setup_sheet.h m_onClose"),
        QStringLiteral("src/ui/onboarding/cli_setup_sheet.h m_onReady"),
        QStringLiteral("src/ui/onboarding/cli_sign_in_offer.h m_castPersonas"),
        QStringLiteral("src/ui/onboarding/connect_cli_view.h m_onLookAround"),
        QStringLiteral(
            "src/ui/onboarding/first_run/program_first_run_surroundings.h m_revealConsole"),
        QStringLiteral("src/ui/onboarding/setup_wizard_view.h m_onClose"),
        QStringLiteral("src/ui/onboarding/welcome_view.h m_onConnect"),
        QStringLiteral("src/ui/onboarding/welcome_view.h m_onLookAround"),
        QStringLiteral("src/ui/rooms/lobby/child_board_purge_dialog.h m_window"),
        QStringLiteral("src/ui/rooms/lobby/room_lobby_card.h m_contextMenu"),
        QStringLiteral("src/ui/rooms/setup/new_room_wizard.h m_onCancel"),
        QStringLiteral("src/ui/rooms/setup/room_integration_sheets.h m_workspaceId"),
        QStringLiteral("src/ui/shell/connection_fix_dialog.h m_openSettings"),
        QStringLiteral("src/ui/shell/coordination_window.h m_makeSide"),
        QStringLiteral("src/ui/shell/first_run_gate.h m_hasAnyTeam"),
        QStringLiteral("src/ui/shell/lobby_window.h m_participants"),
        QStringLiteral("src/ui/shell/models/workspace_bootstrap_model.h m_refresh"),
        QStringLiteral("src/ui/sources/sources_view.h m_now"),
        QStringLiteral("src/ui/teams/recipe_editor_sheet.h m_onCancel"),
        QStringLiteral("src/ui/teams/recipe_editor_sheet.h m_onSave"),
        QStringLiteral("src/ui/web/web_engine_module.h m_prefersDark"),
        QStringLiteral("src/ui/web/web_sandbox.h m_prefersDark")};
    QStringList found;
    for (const QString &slot : idleSlotsUnder(source, slotFolders)) {
        static const QRegularExpression line(QStringLiteral(R"(:\d+ )"));
        const QString withoutLine = QString(slot).replace(line, QStringLiteral(" "));
        if (!waiting.contains(withoutLine))
            found.append(slot);
    }
    EXPECT_EQ(found.join(u"\n").toStdString(), "");
}

} // namespace idle_slots_test
