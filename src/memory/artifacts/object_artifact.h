#pragma once

#include "api/artifact_ref.h"
#include "memory/json_value.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The facts of workspace objects of type "artifact" (files agents produced) and how the file
// screens present them. Pure and thread-safe; no input or output.
namespace ObjectArtifact {

// The sections of an object page, in order; raw names equal the case names.
enum class Tab { Overview, Discussion, Context, History };
// How a file page shows a file.
enum class Presentation { Markdown, PlainText, Image, Svg, Html, ExtractedText, None };

inline constexpr Tab allTabs[] {Tab::Overview, Tab::Discussion, Tab::Context, Tab::History};
QString tabRawValue(Tab tab);
std::optional<Tab> tabFromRawValue(const QString &raw);

// Types that count as text though not "text/": JSON, XML, JavaScript, YAML.
const QSet<QString> &textMimeTypes();

// Byte limits the file page decodes text within.
inline constexpr int htmlDecodeLimit = 5'242'880;
inline constexpr int textDecodeLimit = 262'144;

// The facts of an object whose type is exactly "artifact", read from its content ("filename",
// "mime", "kind", "size_bytes"); none for any other object. The name falls back to the title,
// then the id; the MIME type to "application/octet-stream"; the kind to kindForMime's.
std::optional<ArtifactRef> fromObject(const QString &id, const std::optional<QString> &title,
                                      const QString &type, const std::optional<JSONValue> &content);
// "image", "audio", "video", "text", "document" or "other", by the lower-cased MIME type.
QString kindForMime(const QString &mime);
// A Markdown MIME type, or a name ending ".md" or ".markdown".
bool isMarkdown(const ArtifactRef &ref);
// "Markdown", "PNG", "JSON", "Plain", "Svg+xml", "File", ...
QString typeLabel(const ArtifactRef &ref);
// The content's "extracted_text", trimmed; none when empty or missing.
std::optional<QString> extractedText(const std::optional<JSONValue> &content);
Presentation presentation(const ArtifactRef &ref, bool hasExtractedText);
// Whether the file's bytes may be fetched for a preview: never for extracted text or none;
// always without a stated size; else within 20 MiB for an image, 5 MiB for HTML, 256 KiB
// for the rest.
bool fitsPreviewLimit(const ArtifactRef &ref, Presentation presentation);
// The first `limit` bytes as strict UTF-8 (whole, not cut, when the data is no longer), up to
// three bytes fewer when the cut falls inside a character; none when nothing decodes.
std::optional<std::pair<QString, bool>> decodeUTF8Prefix(const QByteArray &data, qsizetype limit);
// Whether an HTML page offers a dark colour scheme: in its first 64000 characters, lower-cased,
// some "color-scheme" followed within the next 60 characters by "dark".
bool htmlDeclaresColorScheme(const QString &html);
// Where an object that is no file lives, by its type and its source (the wire name of what
// wrote it): its room's board for a task, the sidebar for a room, the screens of a team, a Steps
// list or the working style the application keeps there; the chat that produced it when
// an AI tool wrote it (or none is named), else Memory ("You saved this note by hand. It lives in
// Memory.").
QString livesInText(const std::optional<QString> &type, const std::optional<QString> &kind,
                    const std::optional<QString> &source);
// Whether that place is the chat that produced it: the one rule the object's page and the
// Journal's "lives in the chat" read.
bool livesInAChat(const std::optional<QString> &type, const std::optional<QString> &source);

} // namespace ObjectArtifact
