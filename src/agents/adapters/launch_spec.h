#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How one agent CLI kind takes its launch arguments.
struct LaunchSpec
{
    QStringList builtInFlags;
    std::optional<QString> modelFlag;
    QString effortStyle = QStringLiteral("none"); // "none", "flag" or "config"
    std::optional<QString> effortFlag; // in "config" style, the configuration key
    std::optional<QString> effortConfigArg;
    std::optional<QString> effortCap;
    std::optional<QString> identityFlag;
    std::optional<QStringList> modelListArgs;
    std::optional<QString> objectiveFlag;

    bool operator==(const LaunchSpec &) const = default;

    // The built-in launch settings of a kind (compared exactly); never fails.
    static LaunchSpec bundledDefault(const QString &kind);
};

inline LaunchSpec LaunchSpec::bundledDefault(const QString &kind)
{
    LaunchSpec spec;
    spec.modelFlag = QStringLiteral("--model");
    if (kind == QLatin1String("claude")) {
        spec.effortStyle = QStringLiteral("flag");
        spec.effortFlag = QStringLiteral("--effort");
        spec.identityFlag = QStringLiteral("--append-system-prompt");
    } else if (kind == QLatin1String("codex")) {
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
