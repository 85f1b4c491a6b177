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

    // The built-in launch settings of a kind (compared exactly), its row's in the coding tools'
    // table; a kind that is no tool gets only the model flag.
    static LaunchSpec bundledDefault(const QString &kind);
};
