/*
 * Turns a defect's stored category and severity ids into what the interface shows. Both functions
 * keep no state and fall back to a default instead of failing.
 */
#include "defect_labels.h"

#include <QStringList>

QString defectCategoryLabel(const QString &categoryId)
{
    const QString trimmed = categoryId.trimmed();
    QStringList parts = trimmed.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("Defect");
    // Capitalised as a whole: each word's first letter up, the rest down.
    QString first = parts.first().toLower();
    bool startOfWord = true;
    // Only underscores were split on, so this part can still hold spaces: "bad ui_text" becomes
    // "Bad Ui text", with the later parts left as they came.
    for (QChar &c : first) {
        if (c.isSpace()) {
            startOfWord = true;
            continue;
        }
        if (startOfWord && c.isLetter())
            c = c.toUpper();
        // A digit or sign uses up the start of a word too, so "2nd" stays "2nd".
        startOfWord = false;
    }
    parts.first() = first;
    return parts.join(QLatin1Char(' '));
}

DefectSeverityStyle defectSeverityStyle(const QString &severityId)
{
    if (severityId == QLatin1String("blocking")) {
        return {QStringLiteral("Blocking"), QStringLiteral("exclamationmark.octagon.fill"),
                QStringLiteral("#F87171"), QStringLiteral("#FF453A")};
    }
    if (severityId == QLatin1String("cosmetic")) {
        return {QStringLiteral("Cosmetic"), QStringLiteral("paintbrush.pointed.fill"),
                QStringLiteral("#AEB8C6"), QStringLiteral("#6E6E73")};
    }
    return {QStringLiteral("Rework"), QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("#F5B84B"), QStringLiteral("#FF9F0A")};
}
