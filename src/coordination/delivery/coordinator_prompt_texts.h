#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One online teammate as a coordinator sees it; an empty text stands for a missing value.
struct CastMember
{
    QString name;
    QString role;
    QString strength;
    QString tagline;
    QString model;
    QString effort;

    bool operator==(const CastMember &) const = default;
};

// The text cut at every line feed, carriage return and tab, the empty pieces dropped, joined
// with single spaces and trimmed of spaces and tabs.
QString oneLineForm(const QString &text);
// The one-line form, cut to `limit` user-perceived characters followed by "…" when longer.
QString clippedOneLine(const QString &text, qsizetype limit);
// How old a read is: "read just now", "read 42s ago", "read 7m ago", or "age unknown — not
// fetched this session" without a read time.
QString freshnessText(const std::optional<QDateTime> &readAt, const QDateTime &now);
