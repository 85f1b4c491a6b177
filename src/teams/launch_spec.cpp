/*
 * Builds the default launch settings by starting from LaunchSpec's member defaults and overriding
 * what differs per kind. A kind that matches no branch, an empty one included, keeps effort style
 * "none" and gets just the model flag.
 */
#include "teams/launch_spec.h"

LaunchSpec LaunchSpec::bundledDefault(const QString &kind)
{
    LaunchSpec spec;
    spec.modelFlag = QStringLiteral("--model");
    if (kind == QLatin1String("claude")) {
        spec.effortStyle = QStringLiteral("flag");
        spec.effortFlag = QStringLiteral("--effort");
        spec.identityFlag = QStringLiteral("--append-system-prompt");
    } else if (kind == QLatin1String("codex")) {
        // Here effortFlag holds a configuration key instead of a switch, which is why
        // effortConfigArg is filled in as well.
        spec.effortStyle = QStringLiteral("config");
        spec.effortFlag = QStringLiteral("model_reasoning_effort");
        spec.effortConfigArg = QStringLiteral("-c");
        spec.effortCap = QStringLiteral("high");
    } else if (kind == QLatin1String("cursor")) {
        spec.builtInFlags = {QStringLiteral("--approve-mcps")};
        spec.modelListArgs = QStringList {QStringLiteral("--list-models")};
    } else if (kind == QLatin1String("antigravity")) {
        spec.effortStyle = QStringLiteral("flag");
        spec.effortFlag = QStringLiteral("--effort");
        spec.effortCap = QStringLiteral("high");
        spec.modelListArgs = QStringList {QStringLiteral("models")};
        spec.objectiveFlag = QStringLiteral("-i");
    }
    return spec;
}
