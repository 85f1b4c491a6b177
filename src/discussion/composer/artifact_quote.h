#pragma once

#include <QString>

#include <optional>

// A quoted excerpt of a workspace file at the start of a message, in plain text:
//   > from <file name> (obj_<uuid>)
//   > <excerpt line>            (">" alone for an empty line)
//   <empty line>
//   <the message's own text>
// Nothing else marks a message as quoting a file. Pure; any thread.
namespace ArtifactQuote {

struct Parsed
{
    QString filename; // trimmed of spaces and tabs; never empty
    QString objectID; // as written
    QString excerpt; // the quote lines unquoted, joined with LF, trimmed; never empty
    QString body; // the rest, trimmed; may be empty

    bool operator==(const Parsed &) const = default;
};

inline constexpr int excerptLimit = 600;

// The quote, ready for the person's own text under it.
QString compose(const QString &filename, const QString &objectID, const QString &excerpt);
// None unless the text (after blank lines) starts with a header line naming an "obj_" + UUID
// object and at least one non-blank quote line.
std::optional<Parsed> parse(const QString &text);

// At most 600 characters, cut at the last space and ended with "…" when longer.
QString clipExcerpt(const QString &excerpt);
// The line without its leading ">" and one space after it.
QString unquoteLine(const QString &line);

} // namespace ArtifactQuote
