#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace TallowinKit {

// The kinds of the coding tools an agent runs as a CLI of its own ("claude", ...), in the order
// the screens list them: the one fact of the coding tools' table (src/agents/adapters/
// coding_tools.*) that the layers below the agents read (the coordination contract's kinds, the
// wire records' launchable kinds, the preferences' launch flags), which may not include that
// table. Nothing below the agents writes a kind; this registry holds what the table gives it.
//
// Who fills it, once, before any service reads it:
// - the program: its composition root (`AppContext`), from `CodingTools::all()`, before it
//   builds a service;
// - every test program and benchmark that links the agents library: its own copy of
//   tests/support/coding_tool_kinds_fill.cpp (`tallowin_add_test` and bench/CMakeLists.txt add
//   it), from the same table, before the program's main starts;
// - the kit's and the foundation's tests, which link no agents: each test that reads kinds fills
//   the kinds it names, through `CodingToolKinds::Scope`;
// - the programs that link no agents (the MCP runtime, the local stand-in, the fuzz targets and
//   the benchmarks over the kit): none. They know no coding tool, so every kind reads as none of
//   them (not a CLI kind, not launchable), which none of their code asks.
// Filled on the main thread before other threads start; read from any thread after.
namespace CodingToolKinds {

// In the table's order; empty until filled.
const QStringList &all();
// Exactly one of the kinds (no trimming or folding).
bool contains(const QString &kind);
QSet<QString> set();
// Replaces the kinds.
void fill(QStringList kinds);

// Fills the kinds for its lifetime and gives back those it found when it goes: a test's.
class Scope
{
public:
    explicit Scope(QStringList kinds);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    QStringList m_before;
};

} // namespace CodingToolKinds

} // namespace TallowinKit
