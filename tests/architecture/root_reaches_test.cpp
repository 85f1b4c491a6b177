// The composition root builds each struct after what it takes; a closure over the root that
// reaches a struct built later closes a cycle its comment names. The reader's planted cases, then
// the root's own constructor against the cycles it is known to close.
#include "root_reaches.h"

#include "test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace root_reaches_test {

namespace {

const char *const plantedHeader = R"(
class Root
{
public:
    Late &late() { return *m_late; }
private:
    const std::unique_ptr<Leaf> m_leaf;
    const std::unique_ptr<Early> m_early;
    const std::unique_ptr<Late> m_late;
    std::unique_ptr<Graph> m_graph;
};
)";

struct ReachCase
{
    const char *name;
    // The initializer of m_early, and what else the sources define.
    const char *initializer;
    const char *elsewhere;
    QList<RootReach> found;
};

void PrintTo(const ReachCase &row, std::ostream *out)
{
    *out << row.name;
}

class RootReaches : public testing::TestWithParam<ReachCase>
{
};

const RootReach unnamedLate {.member = "m_early", .reached = "m_late", .named = false};

} // namespace

TEST_P(RootReaches, AreFoundThroughEveryRoadAndTheirCycleComment)
{
    const QString source = QStringLiteral("Root::Root(Environment environment)\n"
                                          "    : m_leaf(std::make_unique<Leaf>())\n"
                                          "    , m_early(std::make_unique<Early>(\n%1))\n"
                                          "    , m_late(std::make_unique<Late>(*m_early))\n"
                                          "{ }\n%2")
                               .arg(QString::fromUtf8(GetParam().initializer),
                                    QString::fromUtf8(GetParam().elsewhere));
    EXPECT_EQ(laterRootReaches(QStringLiteral("Root"), QString::fromUtf8(plantedHeader), {source}),
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootReaches,
    testing::Values(
        ReachCase {
            "ALaterMemberInAClosure", "[this] { return m_late->value(); }", "", {unnamedLate}},
        ReachCase {"AnEarlierMemberInAClosure", "[this] { return m_leaf->value(); }", "", {}},
        ReachCase {
            "ALeafTakenByReference", "*m_leaf, [leaf = &m_leaf->part] { leaf->go(); }", "", {}},
        ReachCase {"ACycleNamedAboveIt",
                   "// Cycle: the late one reads the early one.\n[this] { m_late->go(); }",
                   "",
                   {{.member = "m_early", .reached = "m_late", .named = true}}},
        ReachCase {"AnUpwardCallNamedAboveIt",
                   "// Upward: the early one sits below the late one.\n[this] { m_late->go(); }",
                   "",
                   {{.member = "m_early", .reached = "m_late", .named = true}}},
        ReachCase {"ACommentThatNamesNoCycle",
                   "// Read at each call.\n[this] { m_late->go(); }",
                   "",
                   {unnamedLate}},
        ReachCase {"ThroughTheRootsOwnMethod",
                   "[this] { return lateValue(); }",
                   "int Root::lateValue() const { return m_late->value(); }",
                   {unnamedLate}},
        ReachCase {"ThroughAnAccessorOfAWeakRoot",
                   "[weak = QPointer<Root>(this)] { if (weak) weak->late().go(); }",
                   "",
                   {unnamedLate}},
        ReachCase {"TheRootHandedOutWhole",
                   "reaches(*this)",
                   "Reaches reaches(Root &root) { return {[&root] { root.late().go(); }}; }",
                   {unnamedLate}},
        ReachCase {"TheRootHandedOnAgain",
                   "reaches(*this)",
                   "Reaches reaches(Root &root) { return inner(root); }\n"
                   "Reaches inner(Root &root) { return {[&root] { root.late().go(); }}; }",
                   {unnamedLate}},
        ReachCase {"InTheRootsFactoryOfTheMember",
                   "makeEarly()",
                   "std::unique_ptr<Early> Root::makeEarly()\n{\n"
                   "    // Cycle: the late one reads the early one.\n"
                   "    return std::make_unique<Early>([this] { m_late->go(); });\n}",
                   {{.member = "m_early", .reached = "m_late", .named = true}}},
        ReachCase {
            "TheWorkspaceGraphIsReadAtEachCall", "[this] { return m_graph.get(); }", "", {}}),
    [](const testing::TestParamInfo<ReachCase> &info) { return std::string(info.param.name); });

TEST(RootReaches, TheRootReachesLaterStructsOnlyToCloseItsNamedCycles)
{
    const QString app = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src/app"));
    const auto read = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    };
    QList<QString> sources;
    QDirIterator files(app, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        sources.append(read(files.next()));
    ASSERT_GT(sources.size(), 1) << "the folder was read";
    const QList<RootReach> reaches = laterRootReaches(
        QStringLiteral("AppContext"), read(app + QStringLiteral("/app_context.h")), sources);

    // The cycles: every area reads the sign-in, and the sign-out purges every area through the
    // use cases and flushes the shell's client state; every area reports to the diagnostics,
    // whose mirror reads them all; the shell reads the library, the conversations and the panes,
    // which report to it; the roster reads the library's managed coordinator name, and casting
    // reads the roster; the lifecycle stops an agent through the use cases, whose stops run its
    // shutdown plan. And one upward call: the usage meter, built in its layer, reads the
    // roster above it.
    const QList<RootReach> cycles {
        {"m_signIn", "m_shell", true},
        {"m_signIn", "m_useCases", true},
        {"m_diagnostics", "m_conversations", true},
        {"m_diagnostics", "m_coordination", true},
        {"m_diagnostics", "m_debugInjection", true},
        {"m_diagnostics", "m_debugState", true},
        {"m_diagnostics", "m_loopbackWrites", true},
        {"m_diagnostics", "m_realtime", true},
        {"m_diagnostics", "m_teams", true},
        {"m_usage", "m_realtime", true},
        {"m_teams", "m_realtime", true},
        {"m_teams", "m_shell", true},
        {"m_conversations", "m_shell", true},
        {"m_terminals", "m_shell", true},
        {"m_agentControl", "m_useCases", true},
    };
    QList<RootReach> sorted = reaches;
    std::sort(sorted.begin(), sorted.end(), [](const RootReach &a, const RootReach &b) {
        return std::tie(a.member, a.reached, a.named) < std::tie(b.member, b.reached, b.named);
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<RootReach> expected = cycles;
    std::sort(expected.begin(), expected.end(), [](const RootReach &a, const RootReach &b) {
        return std::tie(a.member, a.reached) < std::tie(b.member, b.reached);
    });
    const auto text = [](const QList<RootReach> &list) {
        QStringList lines;
        for (const RootReach &reach : list)
            lines.append(
                QStringLiteral("%1 -> %2%3")
                    .arg(reach.member, reach.reached, reach.named ? "" : " (no cycle named)"));
        return lines.join(u'\n').toStdString();
    };
    EXPECT_EQ(text(sorted), text(expected));
}

} // namespace root_reaches_test
