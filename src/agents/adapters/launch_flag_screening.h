#pragma once

#include "agents/adapters/launch_spec.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Why a launch plan could not be made.
struct AdapterError
{
    enum class Kind { DangerousFlags, GateNotProvisioned };

    Kind kind = Kind::DangerousFlags;
    QStringList flags; // DangerousFlags: the offending entries, in the order found
    QString agentKind; // GateNotProvisioned: the kind whose permission gate is missing

    static AdapterError dangerousFlags(QStringList flags)
    {
        return {Kind::DangerousFlags, std::move(flags), {}};
    }
    static AdapterError gateNotProvisioned(QString kind)
    {
        return {Kind::GateNotProvisioned, {}, std::move(kind)};
    }

    bool operator==(const AdapterError &) const = default;
};

template<typename T> using AdapterResult = std::variant<T, AdapterError>;

// The user's extra-flag text cut at spaces, tabs and line feeds, empty pieces dropped.
QStringList splitLaunchFlags(const QString &text);

// The entries that switch off the CLI's sandbox or its approvals; empty when the list is clean.
QStringList screenLaunchFlags(const QStringList &flags);

// The final text (prompt or objective) as the last words of a command line, quoted. A text
// that starts with "-" would be read as a flag: it follows "--" where the CLI of `kind` ends its
// options with it, and is refused (none) where it does not or where `valueFlag` takes it.
std::optional<QString> finalTextWords(const QString &kind, const QString &text,
                                      const std::optional<QString> &valueFlag = std::nullopt);

// Screens every flag field of a LaunchSpec; the first screen that reports wins.
std::optional<AdapterError> validateLaunchSpec(const LaunchSpec &spec);

// Path of the Antigravity permission gate under the user's home folder.
QString antigravityGatePath();
// Whether anything exists at that path.
bool antigravityGateProvisioned();
