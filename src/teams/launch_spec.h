#pragma once

#include <QHash>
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

// Header-only: the adapters below this area read it.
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

// One selectable option of the CLI catalog.
struct CLICatalogOption
{
    QString id;
    QString label;
    std::optional<QStringList> versions;
    std::optional<QString> minVersion;

    bool operator==(const CLICatalogOption &) const = default;
};

struct CLICatalogKind
{
    QList<CLICatalogOption> models;
    QList<CLICatalogOption> efforts;
    std::optional<LaunchSpec> launch;
};

// What the CLI readiness store reads of the CLI catalog: its kinds. The catalog store itself
// belongs to the persona library; until it exists the catalog is empty.
class CLICatalogSource
{
public:
    virtual ~CLICatalogSource() = default;
    virtual QHash<QString, CLICatalogKind> kinds() const { return {}; }
};

// A catalog with fixed contents (tests, and callers that already hold a catalog).
class FixedCLICatalog final : public CLICatalogSource
{
public:
    explicit FixedCLICatalog(QHash<QString, CLICatalogKind> kinds = {})
        : m_kinds(std::move(kinds))
    { }
    QHash<QString, CLICatalogKind> kinds() const override { return m_kinds; }
    void setKinds(QHash<QString, CLICatalogKind> kinds) { m_kinds = std::move(kinds); }

private:
    QHash<QString, CLICatalogKind> m_kinds;
};
