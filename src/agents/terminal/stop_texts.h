#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a stop and a pause tell the person: the conversation's stop button and its summary note,
// an agent's state label, a thread's status line and a reply's caption. A stop ends the current
// turn only; the agents stay online, keep their session and are paused.
namespace StopTexts {

// An agent's state, as its row and its card label it.
inline const QString pausedLabel = QStringLiteral("Paused");
inline const QString stoppedLabel = QStringLiteral("Stopped");

// "<name> is paused".
QString isPausedLine(const QString &name);
// "<name> was stopped".
QString wasStoppedLine(const QString &name);
// A reply's caption after the person stopped its agent: "<name> was stopped by you", or
// "Not delivered \u2014 <name> was stopped by you" when the stop came before the message reached
// the agent's turn.
QString stoppedByYouLine(const QString &name, bool reached);

std::optional<QString> stopButtonAccessibilityLabel(int workingCount);
std::optional<QString> stopButtonHelp(int workingCount);
// "A", "A and B", "A, B and C".
QString proseJoin(const QStringList &names);
std::optional<QString> stopSummaryText(const QStringList &stopped, const QStringList &cancelled,
                                       const QStringList &unreachable, bool boardOnHold);

} // namespace StopTexts
