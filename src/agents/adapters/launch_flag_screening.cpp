/*
 * Cuts a user's flag text into words and checks flag lists for entries that switch off a CLI's
 * sandbox or approvals, using the name and value lists of CoordinationContract. The matching is
 * done in screenLaunchFlags; validateLaunchSpec feeds it the lists it builds from a spec and turns
 * the first non-empty report into an AdapterError. finalTextWords guards the end of the line,
 * where a prompt with a leading dash could be read as a flag. The gate functions only ask the file
 * system.
 */
#include "agents/adapters/launch_flag_screening.h"

#include "agents/adapters/coding_tools.h"
#include "agents/adapters/shell_quote.h"
#include "tallowin_kit/coordination_contract.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace CoordinationContract = TallowinKit::CoordinationContract;

QStringList splitLaunchFlags(const QString &text)
{
    // Quotes do not group words here: --name "a b" becomes three pieces, --name, "a and b".
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

namespace {

// Dashes that look like "-" (hyphen, dashes, minus signs) read as "-", so a pasted look-alike
// cannot slip past the screen.
QString withPlainDashes(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0xFE58 || u == 0xFE63
            || u == 0xFF0D)
            c = QLatin1Char('-');
    }
    return text;
}

} // namespace

std::optional<QString> finalTextWords(const QString &kind, const QString &text,
                                      const std::optional<QString> &valueFlag)
{
    if (!text.startsWith(QLatin1Char('-')))
        return shellQuote(text);
    const CodingTool *tool = CodingTools::withKind(kind);
    // After a value flag, "--" would stand between the flag and its value, so a text with a
    // leading dash gets no words there.
    if (valueFlag || !tool || !tool->textAfterEndOfOptions)
        return std::nullopt;
    return QStringLiteral("-- ") + shellQuote(text);
}

QStringList screenLaunchFlags(const QStringList &flags)
{
    const auto &bypass = CoordinationContract::sandboxBypassFlags();
    const auto &approvalNames = CoordinationContract::approvalFlagNames();
    const auto &neverValues = CoordinationContract::approvalNeverValues();

    QStringList report;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        const QString &flag = flags.at(i);
        const QString lower = withPlainDashes(flag.toLower());
        const QStringList pieces = lower.split(QLatin1Char('='), Qt::SkipEmptyParts);
        // An entry such as "=" leaves no pieces, and first() must not be called on an empty list.
        const QString name = pieces.isEmpty() ? lower : pieces.first();
        if (bypass.contains(name)) {
            report.append(flag);
            continue;
        }
        // A short flag takes its value attached too ("-anever").
        const auto attached = std::find_if(
            approvalNames.cbegin(), approvalNames.cend(), [&name](const QString &shortName) {
                // The bare two-character flag fails the length test and goes on to the "=" and
                // next-entry cases below.
                return shortName.size() == 2 && name.size() > 2 && name.startsWith(shortName);
            });
        if (attached != approvalNames.cend()) {
            if (neverValues.contains(lower.mid(2)))
                report.append(flag);
            continue;
        }
        if (!approvalNames.contains(name))
            continue;
        if (lower.contains(QLatin1Char('='))) {
            // Only the first "=" parts name from value: "-a=b=c" gives the value "b=c".
            const QString value = pieces.mid(1).join(QLatin1Char('='));
            if (neverValues.contains(value))
                report.append(flag);
        } else if (i + 1 < flags.size()) {
            // The index does not move past the value, so the next round still screens that entry
            // as a flag of its own.
            const QString value = withPlainDashes(flags.at(i + 1).toLower());
            if (neverValues.contains(value))
                report.append(flag + QLatin1Char(' ') + value);
        }
    }
    return report;
}

std::optional<AdapterError> validateLaunchSpec(const LaunchSpec &spec)
{
    // The lists stay apart so that a flag ending one is never paired with the first entry of the
    // next as its value.
    QList<QStringList> screens;
    screens.append(spec.builtInFlags);
    QStringList named;
    // The objective flag stands in the line as a flag, like the identity flag.
    for (const auto *field :
         {&spec.modelFlag, &spec.effortConfigArg, &spec.identityFlag, &spec.objectiveFlag}) {
        if (*field)
            named.append(**field);
    }
    screens.append(named);
    if (spec.effortStyle == QLatin1String("flag") && spec.effortFlag)
        screens.append(QStringList {*spec.effortFlag});
    if (spec.modelListArgs)
        screens.append(*spec.modelListArgs);
    for (const QStringList &screen : std::as_const(screens)) {
        const QStringList report = screenLaunchFlags(screen);
        if (!report.isEmpty())
            return AdapterError::dangerousFlags(report);
    }
    return std::nullopt;
}

QString antigravityGatePath()
{
    return QDir::homePath() + QStringLiteral("/.gemini/config/plugins/tallowin/hooks.json");
}

bool antigravityGateProvisioned()
{
    // Any item counts, a dangling link included; an unreadable folder counts as missing.
    const QFileInfo info(antigravityGatePath());
    // exists() follows a link and is false when its target is gone, hence the second test.
    return info.exists() || info.isSymLink();
}
