/*
 * Derives ids and names and numbers them until they are free. agentSlug reduces a display name to
 * a slug and hands it to uniqueSlug; that and uniqueDisplayName share firstFree and differ in the
 * separator.
 */
#include "agent_ids.h"

#include <QTextBoundaryFinder>

namespace {

// Texts that are canonically equivalent count as the same, as a person would read them.
QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString firstFree(const QString &base, const QSet<QString> &taken, const QString &separator)
{
    // Both sides are compared in composed form, so "é" as one code point clashes with "e" plus a
    // combining accent. The returned text keeps the form it came in.
    QSet<QString> used;
    for (const QString &text : taken)
        used.insert(canonical(text));
    if (!used.contains(canonical(base)))
        return base;
    // Counting starts at 2 because the bare base is the first. It ends because the taken set is
    // finite.
    for (qint64 number = 2;; ++number) {
        QString candidate = base + separator + QString::number(number);
        if (!used.contains(canonical(candidate)))
            return candidate;
    }
}

// Whether a user-perceived character counts as a letter or number: its first scalar decides.
bool isWordCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    const char32_t first = character.toUcs4().constFirst();
    return QChar::isLetter(first) || QChar::isNumber(first);
}

} // namespace

QString agentSlug(const QString &displayName, const QSet<QString> &taken)
{
    const QString lowered = displayName.toLower();
    QString slug;
    bool separated = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end >= 0; end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(lowered).mid(start, end - start);
        start = end;
        if (isWordCharacter(character)) {
            slug += character;
            separated = false;
        } else if (!slug.isEmpty() && !separated) {
            // "Hi, Bo!" gives "hi", one "-" for the comma and space together, "bo", then a "-" for
            // "!" that is chopped below: "hi-bo". Leading separators are skipped while the slug is
            // empty.
            slug += QLatin1Char('-');
            separated = true;
        }
        if (end >= lowered.size())
            break;
    }
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    if (slug.isEmpty())
        slug = QStringLiteral("agent");
    return uniqueSlug(slug, taken);
}

QString uniqueSlug(const QString &base, const QSet<QString> &taken)
{
    return firstFree(base, taken, QStringLiteral("-"));
}

QString uniqueDisplayName(const QString &base, const QSet<QString> &taken)
{
    // Without this, an empty name in the taken set would turn an empty base into " 2".
    if (base.isEmpty())
        return base;
    return firstFree(base, taken, QStringLiteral(" "));
}
