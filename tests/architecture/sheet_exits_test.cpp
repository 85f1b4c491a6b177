// Every sheet of the screens lets the person out: the scanner's cases, then the program's
// sources, where each sheet's `reject()` and `closeEvent` lead off the screen.
#include "sheet_exits.h"

#include "test_environment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace sheet_exits_test {

namespace {

// One row of the table: the text handed to stuckExits and what it must report, with Base and Sheet
// as the known sheets.
struct ExitCase
{
    // Becomes part of the test's name, so googletest needs it unique and made of letters, digits
    // and underscores.
    const char *name;
    const char *source;
    // Each entry reads "Class::member", in the order found; empty when nothing may be reported.
    QStringList stuck;
};

// googletest finds this through the argument's namespace, so it has to stay beside ExitCase for
// failures to show the row's name.
void PrintTo(const ExitCase &row, std::ostream *out)
{
    *out << row.name;
}

class Exits : public testing::TestWithParam<ExitCase>
{
};

// Sheet reaches QDialog only through Base and has final before its colon, while Plain has a base
// that is no dialog and must stay out.
const char *declarations = R"(
class Base : public QDialog { };
class Sheet final : public Base { void reject() override; };
class Plain : public QWidget { };
)";

// The key is only a label here: sheetClasses reads the map's values alone.
QMap<QString, QString> sourcesOf(const QString &text)
{
    return {{QStringLiteral("a.h"), text}};
}

} // namespace

TEST(SheetClasses, AreTheDialogsAndTheirKin)
{
    EXPECT_EQ(sheetClasses(sourcesOf(QString::fromUtf8(declarations))),
              (QStringList {"Base", "Sheet"}));
}

TEST_P(Exits, AreFoundWhenTheyKeepTheSheet)
{
    // Lines are left out of the comparison, so a row checks which override is found and not where.
    QStringList stuck;
    for (const StuckExit &exit :
         stuckExits(QString::fromUtf8(GetParam().source), {"Base", "Sheet"}))
        stuck << exit.sheet + "::" + exit.member;
    EXPECT_EQ(stuck, GetParam().stuck);
}

// ACloseThatRejects passes because a bare reject() counts as a way out of closeEvent only.
// ACommentSaysNothing relies on the comment being blanked before the search. In
// ACallIsNoDefinition no opening brace follows the call, so there is no body to judge.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exits,
    testing::Values(
        ExitCase {"ANothingReject",
                  "void Sheet::reject()\n{\n    // Done is the way out.\n}",
                  {"Sheet::reject"}},
        ExitCase {
            "OnlyTellingTheOpener", "void Sheet::reject() { m_onClose(); }", {"Sheet::reject"}},
        ExitCase {"ThroughLeaveSheet",
                  "void Sheet::reject() { leaveSheet(*this, [this] { m_onClose(); }); }",
                  {}},
        ExitCase {"ToTheBase", "void Sheet::reject() { tidy(); QDialog::reject(); }", {}},
        ExitCase {"ACloseThatIgnores",
                  "void Sheet::closeEvent(QCloseEvent *event) { event->ignore(); }",
                  {"Sheet::closeEvent"}},
        ExitCase {"ACloseThatRejects",
                  "void Sheet::closeEvent(QCloseEvent *e) { e->ignore(); if (!m_busy) reject(); }",
                  {}},
        ExitCase {"ACommentSaysNothing",
                  "void Sheet::reject() { /* QDialog::reject(); */ m_onClose(); }",
                  {"Sheet::reject"}},
        ExitCase {"NotASheet", "void Plain::reject() { }", {}},
        ExitCase {"ACallIsNoDefinition", "void f() { sheet->Sheet::reject(); }", {}}),
    [](const testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

// The sheets whose way out is their own decision, not a dismissal, each with why.
const QHash<QString, QString> answeredNotDismissed {
    {"PermissionApprovalSheet",
     "an agent waits on the request: Allow or Deny answers it, and it leaves when answered"},
};

// All files are read before any is scanned, since a class declared in a header may have its reject
// defined in a .cpp file.
TEST(SheetExits, EverySheetOfTheScreensLeavesTheScreen)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src/ui"));
    QMap<QString, QString> sources;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    const QStringList sheets = sheetClasses(sources);
    // Without a known sheet in the list, a folder that yielded nothing would let the loop below
    // pass with no check made.
    ASSERT_TRUE(sheets.contains("ProjectDetailsSheet")) << "the sheets were read";
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        for (const StuckExit &exit : stuckExits(it.value(), sheets)) {
            // The exemption goes by class, so it covers both reject and closeEvent of that sheet.
            if (answeredNotDismissed.contains(exit.sheet))
                continue;
            // Does not end the test, so one run lists every stuck exit.
            ADD_FAILURE() << it.key().toStdString() << ":" << exit.line << ": "
                          << exit.sheet.toStdString() << "::" << exit.member.toStdString()
                          << " keeps the sheet on screen";
        }
    }
}

} // namespace sheet_exits_test
