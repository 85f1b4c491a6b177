#include "agents/adapters/launch_flag_screening.h"

#include "tallowin_kit/coordination_contract.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace CoordinationContract = TallowinKit::CoordinationContract;

QStringList splitLaunchFlags(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[ \\t\\n]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList screenLaunchFlags(const QStringList &flags)
{
    const auto &bypass = CoordinationContract::sandboxBypassFlags();
    const auto &approvalNames = CoordinationContract::approvalFlagNames();
    const auto &neverValues = CoordinationContract::approvalNeverValues();

    QStringList report;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        const QString &flag = flags.at(i);
        const QString lower = flag.toLower();
        const QStringList pieces = lower.split(QLatin1Char('='), Qt::SkipEmptyParts);
        const QString name = pieces.isEmpty() ? lower : pieces.first();
        if (bypass.contains(name)) {
            report.append(flag);
            continue;
        }
        if (!approvalNames.contains(name))
            continue;
        if (lower.contains(QLatin1Char('='))) {
            const QString value = pieces.mid(1).join(QLatin1Char('='));
            if (neverValues.contains(value))
                report.append(flag);
        } else if (i + 1 < flags.size()) {
            const QString value = flags.at(i + 1).toLower();
            if (neverValues.contains(value))
                report.append(flag + QLatin1Char(' ') + value);
        }
    }
    return report;
}

std::optional<AdapterError> validateLaunchSpec(const LaunchSpec &spec)
{
    QList<QStringList> screens;
    screens.append(spec.builtInFlags);
    QStringList named;
    for (const auto *field : {&spec.modelFlag, &spec.effortConfigArg, &spec.identityFlag}) {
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
    return info.exists() || info.isSymLink();
}
