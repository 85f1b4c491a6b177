#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A card's status compared as a string: a `==` or `!=` with a status word's literal on one side.
struct StatusComparison
{
    QString file; // under the scanned root
    int line = 0;
    QString word;
};

// The words of the status reader's table: the text of each `{TaskStatus::…, QStringLiteral("…")}`
// row, in order, but Unknown's: "unknown" names no card's state, and other records use it too.
QStringList taskStatusWords(const QString &readerSource);

// The lines of `source` (1-based, in order) that compare one of `words` as a string literal,
// written plain or inside QLatin1String, QStringLiteral, QStringView or a u"" literal, on either
// side of `==` or `!=`. Comments and the insides of other literals are not read.
QList<StatusComparison> statusComparisonsIn(const QString &source, const QStringList &words);

// The same over every .h and .cpp file under root but `reader` (relative), in file order.
QList<StatusComparison> statusComparisons(const QString &root, const QStringList &words,
                                          const QString &reader);
