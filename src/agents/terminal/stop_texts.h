#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the conversation's stop button and its summary note say: a stop ends the current turn
// only; the agents stay online, keep their session and are paused.
namespace StopTexts {

std::optional<QString> stopButtonAccessibilityLabel(int workingCount);
std::optional<QString> stopButtonHelp(int workingCount);
// "A", "A and B", "A, B and C".
QString proseJoin(const QStringList &names);
std::optional<QString> stopSummaryText(const QStringList &stopped, const QStringList &cancelled,
                                       const QStringList &unreachable, bool boardOnHold);

} // namespace StopTexts
