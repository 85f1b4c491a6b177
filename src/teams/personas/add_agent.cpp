/*
 * Supports the step-by-step adding of a persona. newDraft supplies the starting values,
 * stepFromRaw bounds the movement between steps, and canContinue decides whether a step may be
 * left, using nameProblem for the name and the draft's effective kind for the model. The remaining
 * functions produce the colours, labels and instruction text, and none of them changes its
 * arguments.
 */
#include "teams/personas/add_agent.h"

#include <QSet>

namespace AddAgent {

namespace {

// Lets names be compared without regard to case; repeats that differ in case alone collapse into
// one entry.
QSet<QString> lowered(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &name : names)
        set.insert(name.toLower());
    return set;
}

QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

} // namespace

std::optional<Step> stepFromRaw(int raw)
{
    // The range is checked before the cast, and previous and next rely on it for their ends:
    // Purpose minus one is 0 and Review plus one is 5, and both give none.
    if (raw < 1 || raw > 4)
        return std::nullopt;
    return static_cast<Step>(raw);
}

QString stepTitle(Step step)
{
    switch (step) {
    case Step::Purpose:
        return QStringLiteral("Purpose");
    case Step::Identity:
        return QStringLiteral("Identity");
    case Step::Model:
        return QStringLiteral("Model");
    case Step::Review:
        break;
    }
    return QStringLiteral("Review");
}

std::optional<Step> previous(Step step)
{
    return stepFromRaw(static_cast<int>(step) - 1);
}

std::optional<Step> next(Step step)
{
    return stepFromRaw(static_cast<int>(step) + 1);
}

const std::array<QString, 8> &palette()
{
    static const std::array<QString, 8> colours {
        QStringLiteral("#F5B31E"), QStringLiteral("#A855F7"), QStringLiteral("#22D3EE"),
        QStringLiteral("#EC4899"), QStringLiteral("#F97316"), QStringLiteral("#22C55E"),
        QStringLiteral("#B4E22E"), QStringLiteral("#7C6FF0")};
    return colours;
}

QString paletteColor(int face)
{
    // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
    // again to keep the index within 0 to 7. Face 9 gives 0, the first colour; face 0 gives -1,
    // then 7, the last.
    const int at = ((face - 1) % 8 + 8) % 8;
    return palette().at(static_cast<size_t>(at));
}

AgentRecipe newDraft(const QString &kind, const QStringList &efforts, int seed)
{
    AgentRecipe draft;
    draft.id = QStringLiteral("persona");
    draft.model = ModelSpec {QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-sonnet-5"),
                             ReasoningTier::High, QStringLiteral("opus"), QStringLiteral("latest")};
    draft.stats = RecipeStats {50, 85, 60, 85, 60};
    draft.origin = AgentRecipe::Origin::User;
    // The same wrapping, shifted to faces 1 to 8: seed 8 gives face 1 and seed -1 gives face 8.
    // The colour on the next line depends on this value, so the face must be set first.
    draft.avatar = ((seed % 8) + 8) % 8 + 1;
    draft.colorHex = paletteColor(draft.avatar);
    // An empty effort means none was chosen; reasoningLabel words it as a default.
    draft.reasoningEffort
        = efforts.contains(QStringLiteral("medium")) ? QStringLiteral("medium") : QString();
    draft.kind = kind;
    return draft;
}

std::optional<QString> nameProblem(const QString &name, const QStringList &teammates)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Give this agent a name.");
    // The trimmed name goes into the suggestion too. With teammates "ada" and "Ada 2", entering "
    // Ada " is a clash and the text proposes "Ada 3".
    if (lowered(teammates).contains(trimmed.toLower()))
        return QStringLiteral("Another agent on this team is called ") + trimmed
            + QStringLiteral(". Try \u201C") + freeName(trimmed, teammates)
            + QStringLiteral("\u201D.");
    return std::nullopt;
}

QString freeName(const QString &name, const QStringList &teammates)
{
    const QSet<QString> taken = lowered(teammates);
    // Numbering starts at 2 because the plain name counts as the first. The loop ends since a
    // finite list cannot hold every number.
    for (int n = 2;; ++n) {
        const QString candidate = name + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

QStringList offeredEfforts(const QStringList &efforts)
{
    QStringList levels;
    for (const char *level : {"low", "medium", "high"})
        if (efforts.contains(QLatin1String(level)))
            levels << QLatin1String(level);
    return levels;
}

QString reasoningLabel(const QString &effort, const QStringList &efforts)
{
    // This comes before looking at the effort, so a stored "high" still reads "Model default" when
    // the kind offers no levels.
    if (efforts.isEmpty())
        return QStringLiteral("Model default");
    if (offeredEfforts(efforts).contains(effort))
        return capitalised(effort);
    if (effort.isEmpty())
        return QStringLiteral("Default");
    return capitalised(effort);
}

bool canContinue(Step from, const AgentRecipe &draft, const QStringList &teammates)
{
    const bool identity = !nameProblem(draft.name, teammates);
    const bool model = !draft.effectiveKind().isEmpty();
    switch (from) {
    case Step::Purpose:
        return true;
    case Step::Identity:
        return identity;
    case Step::Model:
        return model;
    case Step::Review:
        break;
    }
    // Review checks both again from the draft as it is now, so a change made after an earlier step
    // cannot slip through.
    return identity && model;
}

QString instructions(const QString &name, const QString &role, const QString &job)
{
    QString first
        = QStringLiteral("You are ") + (name.isEmpty() ? QStringLiteral("a teammate") : name);
    const QString trimmedRole = role.trimmed();
    // The whole role is lowercased to sit mid-sentence: "Code Reviewer" becomes "the team's code
    // reviewer". A blank role drops the clause.
    if (!trimmedRole.isEmpty())
        first += QStringLiteral(", the team's ") + trimmedRole.toLower();
    first += QLatin1Char('.');
    QStringList sentences {first};
    const QString trimmedJob = job.trimmed();
    if (!trimmedJob.isEmpty())
        sentences << QStringLiteral("Your job: ") + trimmedJob;
    // Added whatever else is blank, so the result has at least two sentences.
    sentences << QStringLiteral(
        "Say what you changed and why, and ask when a choice is the person's to make.");
    return sentences.join(QLatin1Char(' '));
}

} // namespace AddAgent
