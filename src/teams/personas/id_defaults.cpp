/*
 * Makes an id or display name unique by adding a counter to it, comparing texts in Unicode form C.
 */
#include "id_defaults.h"

namespace {

// Texts that are canonically equivalent count as the same, as a person would read them.
QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString firstFree(const QString &base, const QSet<QString> &taken, const QString &separator)
{
    QSet<QString> used;
    for (const QString &text : taken)
        used.insert(canonical(text));
    if (!used.contains(canonical(base)))
        return base;
    // The base counts as number one, so counting starts at 2: with "coder" and "coder-2" taken,
    // the slug is "coder-3".
    for (qint64 number = 2;; ++number) {
        QString candidate = base + separator + QString::number(number);
        if (!used.contains(canonical(candidate)))
            return candidate;
    }
}

} // namespace

QString uniqueSlug(const QString &base, const QSet<QString> &taken)
{
    return firstFree(base, taken, QStringLiteral("-"));
}

QString uniqueDisplayName(const QString &base, const QSet<QString> &taken)
{
    // An empty name stays empty even when taken; otherwise it would become a bare " 2".
    if (base.isEmpty())
        return base;
    return firstFree(base, taken, QStringLiteral(" "));
}
