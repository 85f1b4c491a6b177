#pragma once

#include <QString>

// Trims the characters `blank` accepts at both ends.
template<typename Blank> QString trimmedWhere(const QString &text, Blank blank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Trims spaces and tabs at both ends, nothing else (line breaks and other white space stay).
inline QString trimSpacesAndTabs(const QString &text)
{
    return trimmedWhere(text, [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Trims tabs and the Unicode space separators (spaces, no-break and other wide spaces) at both
// ends; line breaks stay.
inline QString trimSpacesKeepingLineBreaks(const QString &text)
{
    return trimmedWhere(
        text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

// The text without its trailing line feeds and carriage returns.
inline QString withoutTrailingLineBreaks(QString text)
{
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    return text;
}
