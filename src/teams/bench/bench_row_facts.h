#pragma once

#include "teams/bench/bench_grouping.h"
#include "teams/persona_readiness.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one bench row knows of its persona's readiness here.
struct BenchRowFacts
{
    AgentRecipe recipe;
    PersonaAvailability availability;
    std::optional<QString> portable; // the one other tool it runs on here, when blocked
    std::optional<QString> fallback; // the fallback model it will run on here
    QStringList recasts;
    int usedBefore = 0;

    bool operator==(const BenchRowFacts &) const = default;

    struct Line
    {
        enum class Tone { Secondary, Warning, Success };
        QString text;
        Tone tone = Tone::Secondary;

        bool operator==(const Line &) const = default;
    };
    // "Runs on Codex here", "Sign in to Cursor", "Ready on this computer" …
    Line readinessLine() const;
    // The persona as it would run here: re-cast to the one other tool it runs on when its own is
    // blocked (that tool's model of the same tier), else as it is. What the row says of its
    // model is this persona's.
    AgentRecipe runsHere() const;

    // The facts of one persona against the readiness, the live model lists and the saved teams.
    static BenchRowFacts of(const AgentRecipe &persona, const CLIReadinessMap &readiness,
                            const CLIModelMap &models, const QList<SavedTeam> &teams);
};

namespace BenchGrouping {
// The compare table's order: by name or by preferred model in code-point order of the NFC
// texts; ties and None keep the given order.
QList<BenchRowFacts> sorted(const QList<BenchRowFacts> &rows, CompareSort sort);
} // namespace BenchGrouping

// What a row's add control offers: a plus that adds, a plus that re-casts and adds, or a
// warning menu.
struct BenchAddChoice
{
    enum class Form { Add, RecastAndAdd, WarningMenu };
    struct Item
    {
        enum class Action { RecastAndAdd, SetUp, Divider, AddAnyway };
        Action action = Action::AddAnyway;
        QString title;
        QString kind; // RecastAndAdd and SetUp

        bool operator==(const Item &) const = default;
    };

    Form form = Form::Add;
    QString toolTip;
    QString recastKind; // RecastAndAdd
    QList<Item> items; // WarningMenu

    bool operator==(const BenchAddChoice &) const = default;

    static BenchAddChoice of(const BenchRowFacts &facts);
};

// The hint under the bench, naming the first persona that cannot run here without setup.
QString benchAddHint(const QList<AgentRecipe> &rankedCandidates, const CLIReadinessMap &readiness,
                     const CLIModelMap &models);
