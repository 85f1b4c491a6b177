#pragma once

#include <QString>

#include <optional>

// Text equality of the memory records and values: Unicode canonical equivalence, so a
// precomposed accented letter equals the letter followed by its combining accent.
inline bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b
        || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

inline bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
}
