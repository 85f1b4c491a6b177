/*
 * Turns stored keys into words for people by trying exact cases first and spelling the key out
 * last. Separators become blanks, and a key with nothing left gets a fixed fallback word.
 * Spelled-out kinds and states and all link labels get a capital, while link verbs keep lower case
 * to fit inside a sentence.
 */
#include "memory/memory_words.h"

#include "foundation/memory_kind.h"
#include "memory/memory_home.h"
#include "memory/memory_records.h"

#include <QList>

namespace MemoryWords {

namespace {

QString withCapital(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A stored word with blanks for its separators, in lower case.
QString spelledOut(const QString &raw)
{
    QString text = raw.trimmed().toLower();
    text.replace(u'_', u' ').replace(u'-', u' ').replace(u'.', u' ');
    return text.simplified();
}

} // namespace

QString kind(const QString &type, const std::optional<QString> &kind)
{
    // The label table is asked with the type as stored; the tests below use the trimmed,
    // lower-case form.
    const auto labelled = MemoryObjectDTO::typeLabels().constFind(type);
    if (labelled != MemoryObjectDTO::typeLabels().cend())
        return *labelled;
    const QString lowered = type.trimmed().toLower();
    if (lowered == QLatin1String("work_package"))
        return QStringLiteral("Room");
    // The program's own probe of a tool's connection, whatever prefix its writer gave it.
    if (lowered.contains(QLatin1String("connection_check")))
        return QStringLiteral("Connection check");
    if (const std::optional<MemoryKind> memory = memoryKind(kind, type))
        return memoryKindWord(*memory);
    // "code_ref" becomes "code ref" and then "Code ref"; a type of separators alone, such as "__",
    // is empty by now and gives "Note".
    const QString words = spelledOut(type);
    return words.isEmpty() ? QStringLiteral("Note") : withCapital(words);
}

bool isProgramType(const QString &type)
{
    // No kind is passed, so the type alone decides; a type that maps to no kind is not a program
    // type.
    const std::optional<MemoryKind> memory = memoryKind(std::nullopt, type);
    return memory && MemoryKindGroup::isProgramKind(*memory);
}

QString linkVerb(const QString &relationType)
{
    struct Verb
    {
        const char *type;
        const char *verb;
    };
    // A room holds its cards; the others say what they are once spelled out.
    static const QList<Verb> verbs {
        {"contains", "holds"},
        {"links_code", "links to code"},
        {"has_defect", "has the defect"},
    };
    const QString lowered = relationType.trimmed().toLower();
    for (const Verb &row : verbs) {
        if (lowered == QLatin1String(row.type))
            return QLatin1String(row.verb);
    }
    // "derived_from" has no row above and comes out as "derived from".
    const QString words = spelledOut(relationType);
    return words.isEmpty() ? QStringLiteral("is linked to") : words;
}

QString linkLabel(const QString &relationType)
{
    return withCapital(linkVerb(relationType));
}

QString sourceStatus(const QString &status)
{
    // Only "active" changes its word; "idle" is spelled out as "Idle".
    if (status.trimmed().toLower() == QLatin1String("active"))
        return QStringLiteral("Connected");
    const QString words = spelledOut(status);
    return words.isEmpty() ? QStringLiteral("Source") : withCapital(words);
}

} // namespace MemoryWords
