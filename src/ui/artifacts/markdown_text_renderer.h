#pragma once

#include "ui/artifacts/mermaid_renderer.h"
#include "ui/kit/tokens.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

class QTextDocument;

// The fonts and colours a Markdown file is drawn in.
struct MarkdownStyles
{
    QFont body;
    QFont monospaced;
    QColor text;
    QColor secondary;
    QColor link;

    // The file page's: the system font at 14, monospaced at 13, the palette's text colours.
    static MarkdownStyles filePage(ColorScheme scheme);
};

// Where a Markdown file's diagrams come from: the picture of a fenced block in a diagram
// language (lower-cased), or none to keep the block as code.
class MarkdownDiagrams
{
public:
    virtual ~MarkdownDiagrams() = default;
    virtual std::optional<MermaidPicture> diagram(const QString &language, const QString &source)
        = 0;
    // Why a block in a diagram language stays code for good, said above it; none while its
    // picture may still come.
    virtual std::optional<QString> undrawnReason(const QString &language) const
    {
        Q_UNUSED(language)
        return std::nullopt;
    }
};

// Turns an artifact's Markdown into one read-only styled text: blocks separated by a blank line
// (list items too, tight or loose), list items and quotes given a text prefix
// (a task's box in place of its bullet), tables laid out as tables with their columns' alignment,
// headings, code, quotes, emphasis, strikethrough and links given fonts and colours (a link is
// coloured and underlined but not clickable; its title is its tooltip), and "mermaid" fenced
// blocks replaced by the diagrams' pictures when they have one. Raw HTML is its literal text.
namespace MarkdownTextRenderer {

// One component of a run's block, innermost first; `id` tells blocks apart.
struct BlockComponent
{
    enum class Kind {
        Heading,
        CodeBlock,
        BlockQuote,
        ListItem,
        OrderedList,
        UnorderedList,
        Table,
        TableCell,
        Other
    };
    Kind kind = Kind::Other;
    int id = 0;
    int headingLevel = 0;
    std::optional<QString> language; // code blocks
    int ordinal = 0; // list items
    std::optional<bool> checked; // list items that are tasks
    int row = 0; // table cells (the header is row 0); tables: their row count
    int column = 0; // table cells; tables: their column count
    Qt::Alignment alignment = Qt::AlignLeft; // table cells
};

// A stretch of text with one set of attributes.
struct Run
{
    QString text;
    QList<BlockComponent> block; // innermost first; empty for a run outside every block
    bool emphasized = false;
    bool strong = false;
    bool code = false;
    bool struck = false;
    bool link = false;
    QString title; // a link's or an image's
};

struct BlockStyle
{
    enum class Kind { Plain, Heading, Code, Quote };
    Kind kind = Kind::Plain;
    int headingLevel = 0;
    std::optional<QString> language;
};

struct RunAttributes
{
    QFont font;
    QColor color;
    bool underline = false;
};

// The runs of a source, in order.
QList<Run> runs(const QString &source);
QList<int> blockIdentity(const Run &run);
BlockStyle blockStyle(const Run &run);
// "❝ " in a quote, "3. " for an ordered item, "•  " for a bulleted one; none outside a list. A
// task's box ("☐ " or "☑ ") follows an ordered item's number and stands in for a bullet.
std::optional<QString> listPrefix(const Run &run);
RunAttributes runAttributes(const Run &run, const MarkdownStyles &styles);

// Pictures are added to the document as image resources, shown at their display size. It reads
// nothing but its arguments, so it may run on a worker thread when `diagrams` may be asked from
// there; the document then belongs to that thread until moved. Once `stop` is requested it
// returns what it has built so far.
std::unique_ptr<QTextDocument> render(const QString &source, const MarkdownStyles &styles,
                                      MarkdownDiagrams *diagrams = nullptr,
                                      std::stop_token stop = {});

} // namespace MarkdownTextRenderer
