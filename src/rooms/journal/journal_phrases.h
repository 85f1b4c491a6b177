#pragma once

#include "rooms/journal/journal_records.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

// The journal's short sentences. Pure; any thread.
namespace JournalPhrases {

// ("+3 produced", " vs previous 7 days"), ("-3 produced", ...), ("same as", " previous 30
// days"); none for all time, nor when neither period produced anything: beside a count of cards
// alone, "same as" would say the previous period finished as many.
std::optional<std::pair<QString, QString>> periodComparison(int total, int previousTotal,
                                                            JournalWindow window);
// "quiet, but not stopped — 3 cards moved" when nothing was produced but cards moved.
std::optional<QString> quietLine(int produced, int cardsMoved);
// What the latest work says when the window's only work is cards the team moved or finished.
inline const QString cardsOnlyText
    = QStringLiteral("The cards the cast worked on left no files or notes yet. What it produces "
                     "lands here.");
// "Ada is idle", "Ada and Bob are idle", "Ada, Bob and Zed are idle" (plain string order, so
// capitals first); none for no names.
std::optional<QString> idleLine(const QStringList &names);
// The weekday span of the quiet run that ends the chart before today ("Mon–Wed", or one day),
// in `locale`'s short weekday names; none when the last day before today produced something.
std::optional<QString> quietStretch(const QList<JournalShape::Day> &days,
                                    const QLocale &locale = QLocale());

} // namespace JournalPhrases
