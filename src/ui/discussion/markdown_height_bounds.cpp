#include "markdown_height_bounds.h"

#include "markdown_geometry.h"
#include "markdown_writer.h"

#include "tallowin_kit/text_rules.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using Geometry = MarkdownGeometry;
// What rounding a margin, border or inset to the layout's pixels may add to it.
constexpr float rounding = 2;
// What the writer gives a block below it, a code block above and below, a quote above and below
// it, a cell around its text and a table's edges; the room a list level and a quote take from
// the line; the layout's own indent of a list level and a tab's stop. Each is met or passed by
// what the writer and the layout set.
constexpr float blockGap = Geometry::blockGap;
constexpr float codeGaps = 2 * Geometry::codeMargin + blockGap;
constexpr float quoteGaps = 2 * Geometry::quoteMargin + rounding;
constexpr float cellEdges = 2 * Geometry::cellPadding + 2 * Geometry::tableBorder;
constexpr float tableEdges = 2 * Geometry::tableBorder + rounding;
constexpr float listIndent = 40;
constexpr float quoteIndent = Geometry::levelIndent;
constexpr float quoteRoom = Geometry::quoteInset + rounding;
constexpr float tabStop = 80;
constexpr int codePixels = Geometry::codePixels;
// Characters no font of a look holds are drawn in another font, whose lines may stand taller.
constexpr float fallbackLines = 2;

// The fonts one look of text may be drawn in (its weights and slants), with the most each
// character advances in any of them, and the tallest line they make with inline code's font.
class Faces
{
public:
    explicit Faces(const QFont &base, bool mono = false)
    {
        QFont code(QStringLiteral("monospace"));
        code.setFixedPitch(true);
        code.setPixelSize(codePixels);
        QList<QFont> lines;
        for (QFont font : {mono ? code : base, code}) {
            for (const bool bold : {false, true}) {
                for (const bool italic : {false, true}) {
                    font.setWeight(bold ? QFont::DemiBold : base.weight());
                    font.setItalic(italic);
                    lines.append(font);
                }
            }
        }
        qreal ascent = 0;
        qreal descent = 0;
        qreal leading = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto metrics = std::make_unique<QFontMetricsF>(lines.at(i));
            ascent = std::max(ascent, metrics->ascent());
            descent = std::max(descent, metrics->descent());
            leading = std::max(leading, metrics->leading());
            // Its own text is drawn in the first four.
            if (i < 4)
                m_metrics.push_back(std::move(metrics));
        }
        m_line = float(std::ceil(ascent + descent + leading) + 1);
    }

    // The faces of a look, made once for the program: each character is measured once.
    static Faces &of(const QFont &base, bool mono = false)
    {
        static QHash<QString, std::shared_ptr<Faces>> made;
        const QString key = base.key() + (mono ? QStringLiteral("/mono") : QString());
        std::shared_ptr<Faces> &faces = made[key];
        if (!faces)
            faces = std::make_shared<Faces>(base, mono);
        return *faces;
    }

    float line() const { return m_line; }

    struct Advance
    {
        float width = 0;
        bool held = true;
    };

    Advance of(char32_t c)
    {
        if (c < m_ascii.size()) {
            if (m_ascii[c].width < 0)
                m_ascii[c] = measure(c);
            return m_ascii[c];
        }
        const auto known = m_other.constFind(c);
        if (known != m_other.cend())
            return *known;
        return *m_other.insert(c, measure(c));
    }

private:
    Advance measure(char32_t c) const
    {
        const QString text = TallowinKit::TextRules::textOfCodePoint(c);
        Advance out {0, m_metrics.front()->inFontUcs4(uint(c)) || c < 0x20};
        for (const auto &metrics : m_metrics)
            out.width = std::max(out.width, float(metrics->horizontalAdvance(text)));
        return out;
    }

    std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;
    float m_line = 0;
    // Measured when first met (a width below 0: not yet).
    std::array<Advance, 128> m_ascii = [] {
        std::array<Advance, 128> unmeasured {};
        unmeasured.fill({-1, true});
        return unmeasured;
    }();
    QHash<char32_t, Advance> m_other;
};

bool breaksLine(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

// The text of one block or cell, weighed as it goes.
struct Run
{
    float advance = 0;
    float word = 0;
    float longest = 0;
    float widest = 0;
    float breaks = 0;
    // The widest line between breaks, and the current one's advance.
    float widestSegment = 0;
    float segment = 0;
    qint32 segments = 1;
    qint32 characters = 0;
    // Pieces between the places a line may break, and the characters of the current one.
    qint32 pieces = 0;
    qint32 inPiece = 0;
    bool fallback = false;

    void newSegment()
    {
        ++segments;
        widestSegment = std::max(widestSegment, segment);
        segment = 0;
        endWord();
    }

    void endWord()
    {
        longest = std::max(longest, word);
        word = 0;
        inPiece = 0;
    }

    void add(QStringView text, Faces &faces)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), text.at(i + 1).unicode());
                ++i;
            }
            ++characters;
            if (breaksLine(c)) {
                newSegment();
                breaks += blockGap;
                continue;
            }
            const Faces::Advance advance = c == u'\t' ? Faces::Advance {tabStop} : faces.of(c);
            fallback = fallback || !advance.held;
            widest = std::max(widest, advance.width);
            this->advance += advance.width;
            segment += advance.width;
            if (c == u' ' || c == u'\t' || QChar::isSpace(c)) {
                endWord();
                continue;
            }
            word += advance.width;
            // A piece starts at each character past a break opportunity: any punctuation, any
            // character past ASCII, every few characters of a run (where the writer breaks it).
            const bool own = c >= 0x80 || QChar::isPunct(c) || QChar::isSymbol(c);
            if (inPiece == 0 || own || inPiece >= 16) {
                ++pieces;
                inPiece = 0;
            }
            inPiece = own ? 0 : inPiece + 1;
        }
    }

    void add(const QList<MarkdownInline> &parts, Faces &faces, Faces &code)
    {
        for (const MarkdownInline &part : parts) {
            switch (part.kind) {
            case MarkdownInline::Kind::SoftBreak:
                add(QStringLiteral(" "), faces);
                break;
            case MarkdownInline::Kind::LineBreak:
                newSegment();
                break;
            case MarkdownInline::Kind::Code:
                add(part.text(), code);
                break;
            default:
                add(part.text(), faces);
                add(part.children(), faces, code);
            }
        }
    }
};

} // namespace

// Walks the body's leaves in the order its stretches were planned over, each leaf's pieces going
// to the stretch it is in.
class HeightWalk
{
public:
    HeightWalk(MarkdownHeightBounds &into, const MarkdownStretches &stretches, const QFont &font,
               const MarkdownTheme &theme)
        : m_into(into)
        , m_stretches(stretches)
        , m_font(font)
        , m_theme(theme)
        , m_body(Faces::of(font))
        , m_code(Faces::of(font, true))
    {
        m_into.m_first = {0};
    }

    struct Place
    {
        float x = 0;
        int indent = 0;
        int quotes = 0;
    };

    void leaves(const MarkdownDocument &document, Place place)
    {
        for (const MarkdownBlock &block : document)
            leaves(block, place);
    }

    void leaves(const MarkdownBlock &block, Place place)
    {
        if (block.kind == MarkdownBlock::Kind::BlockQuote && !block.children().isEmpty()) {
            m_pending += quoteGaps;
            leaves(block.children(), quoted(place));
        } else if (isList(block) && !block.items().isEmpty()) {
            m_pending += blockGap;
            for (qsizetype i = 0; i < block.items().size(); ++i)
                item(block, i, place);
        } else if (block.kind == MarkdownBlock::Kind::Table && !block.rows().isEmpty()) {
            m_pending += tableEdges + m_body.line() + blockGap;
            const qsizetype first = m_into.m_pieces.size();
            const qsizetype firstLeaf = m_leaf;
            qsizetype stretches = 0;
            Columns columns;
            for (const auto &row : block.rows()) {
                startLeaf(place);
                // Past its first row, a stretch starting here cuts the table.
                if (m_leaf == firstLeaf + 1)
                    stretches = m_into.m_first.size();
                this->row(row, columns, place);
            }
            columns.give(m_into.m_pieces, first, place);
            if (m_into.m_first.size() > stretches)
                m_into.m_shared.append({firstLeaf, m_leaf, std::move(columns.whole)});
        } else if (MarkdownStretches::isLiteral(block)) {
            literal(block.literal(), place);
        } else if (const QList<MarkdownCut> &cuts = m_stretches.paragraphCutsAt(m_leaf);
                   !cuts.isEmpty()) {
            paragraph(block, cuts, place, {}, place);
        } else {
            startLeaf(place);
            pieces(block, place);
        }
    }

    // A paragraph cut into pieces, a leaf each, each weighed as a paragraph of its own text (a
    // piece going on the line the one before ends in stands no taller than alone once that line
    // is taken off). An item's first paragraph has `prefix` (its number or box) before its first
    // piece's text, and its text `inside` the item.
    void paragraph(const MarkdownBlock &block, const QList<MarkdownCut> &cuts, Place place,
                   const QString &prefix, Place inside)
    {
        const bool item = !prefix.isEmpty();
        for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
            startLeaf(place);
            Run run;
            if (item && piece == 0)
                run.add(prefix, m_body);
            run.add(MarkdownStretches::pieceOf(block.inlines(), cuts, piece), m_body, m_code);
            text(run, m_body, blockGap, inside);
        }
    }

    // A code or HTML block, a leaf a line: a piece for its lines in each stretch it is in.
    void literal(const QString &text, Place place)
    {
        const qsizetype lines = MarkdownStretches::linesOf(text);
        // Its margin above on its first line's piece, the one below and its gap on its last's.
        constexpr float top = (codeGaps - blockGap) / 2;
        Run run;
        float fixed = top;
        qsizetype from = 0;
        for (qsizetype line = 0; line < lines; ++line) {
            if (line > 0 && startsStretch()) {
                run.breaks = 0;
                this->text(run, m_code, fixed, place);
                run = {};
                fixed = 0;
            } else if (line > 0) {
                run.newSegment();
            }
            startLeaf(place);
            qsizetype end = text.indexOf(u'\n', from);
            if (end < 0)
                end = text.size();
            run.add(QStringView(text).mid(from, end - from), m_code);
            from = end + 1;
        }
        // Each line is a block of its own, with no gap of its own between.
        run.breaks = 0;
        this->text(run, m_code, fixed + codeGaps - top, place);
    }

    void finish()
    {
        if (m_pending > 0)
            fixed(m_pending);
        while (m_into.m_first.size() <= m_stretches.count())
            m_into.m_first.append(m_into.m_pieces.size());
    }

private:
    static bool isList(const MarkdownBlock &block)
    {
        return block.kind == MarkdownBlock::Kind::BulletList
            || block.kind == MarkdownBlock::Kind::OrderedList;
    }

    static Place quoted(Place place)
    {
        return {place.x + quoteIndent * float(place.indent) + quoteRoom, 0, place.quotes + 1};
    }

    bool startsStretch() const
    {
        const qsizetype next = m_into.m_first.size();
        return next < m_stretches.count() && m_leaf == m_stretches.firstLeafOf(next);
    }

    // A leaf begins: where it starts a stretch, the stretch's pieces begin (with the margins its
    // quotes may have at its edges).
    void startLeaf(Place place)
    {
        if (startsStretch()) {
            m_into.m_first.append(m_into.m_pieces.size());
            m_pending += quoteGaps * float(place.quotes + 1);
        }
        ++m_leaf;
    }

    // A piece of the leaf, with the margins opened before it.
    void add(MarkdownHeightBounds::Piece piece)
    {
        piece.fixed += m_pending;
        m_pending = 0;
        m_into.m_pieces.append(piece);
    }

    void fixed(float height)
    {
        MarkdownHeightBounds::Piece piece;
        piece.fixed = height;
        add(piece);
    }

    void text(const Run &run, Faces &faces, float fixed, Place place)
    {
        MarkdownHeightBounds::Piece piece;
        piece.advance = run.advance;
        piece.longest = std::max(run.longest, run.word);
        piece.widestSegment = std::max(run.widestSegment, run.segment);
        piece.widest = run.widest;
        piece.fixed = fixed + run.breaks;
        piece.line = faces.line() * (run.fallback ? fallbackLines : 1);
        piece.indent = place.x + 4;
        piece.segments = run.segments;
        piece.most = run.characters + run.segments;
        add(piece);
    }

    // An item, a leaf for each of its blocks' leaves.
    void item(const MarkdownBlock &list, qsizetype i, Place place)
    {
        const MarkdownBlock::Item &item = list.items().at(i);
        Place inside {place.x + listIndent * float(place.indent + 1), place.indent + 1,
                      place.quotes};
        if (item.blocks.isEmpty())
            startLeaf(place);
        bool first = true;
        for (const MarkdownBlock &child : item.blocks) {
            if (first && child.kind == MarkdownBlock::Kind::Paragraph) {
                // A number written here, or a task's box.
                const QString marker
                    = QString::number(qint64(list.start) + i) + QStringLiteral(". \u2611 ");
                if (const QList<MarkdownCut> &cuts = m_stretches.paragraphCutsAt(m_leaf);
                    !cuts.isEmpty()) {
                    paragraph(child, cuts, place, marker, inside);
                } else {
                    startLeaf(place);
                    Run run;
                    run.add(marker, m_body);
                    run.add(child.inlines(), m_body, m_code);
                    text(run, m_body, blockGap, inside);
                }
            } else {
                leaves(child, {inside.x, place.indent + 1, place.quotes});
            }
            first = false;
        }
        if (item.blocks.isEmpty() || item.blocks.first().kind != MarkdownBlock::Kind::Paragraph) {
            Run run;
            run.add(QStringLiteral("0. \u2611"), m_body);
            text(run, m_body, blockGap, inside);
        }
    }

    // A table's columns, each as wide as its widest cell's text on one line; side by side they
    // are what every row of the table is weighed against.
    struct Columns
    {
        QList<float> widths;
        MarkdownColumns whole;

        void give(QList<MarkdownHeightBounds::Piece> &pieces, qsizetype first, Place place) const
        {
            float natural = tableEdges + place.x;
            for (const float width : widths)
                natural += width + cellEdges;
            for (qsizetype piece = first; piece < pieces.size(); ++piece)
                pieces[piece].natural = natural;
        }
    };

    void row(const QList<QList<MarkdownInline>> &row, Columns &columns, Place place)
    {
        MarkdownHeightBounds::Piece piece;
        // Made a row's before its table's columns are all known.
        piece.natural = 1;
        if (columns.widths.size() < row.size()) {
            columns.widths.resize(row.size());
            columns.whole.widestWord.resize(row.size());
            columns.whole.widestLine.resize(row.size());
        }
        piece.fixed = cellEdges;
        piece.segments = 1;
        piece.most = 1;
        bool fallback = false;
        for (qsizetype c = 0; c < row.size(); ++c) {
            Run run;
            run.add(row[c], m_body, m_code);
            columns.widths[c] = std::max(columns.widths[c], run.advance);
            MarkdownColumns &whole = columns.whole;
            // No piece the layout keeps whole is longer than the writer's longest run.
            const float word
                = std::min(std::max(run.longest, run.word), run.widest * float(markdownLongestRun));
            whole.widestWord[c] = std::max(whole.widestWord[c], word);
            whole.widestLine[c]
                = std::max(whole.widestLine[c], std::max(run.widestSegment, run.segment));
            piece.segments = std::max(piece.segments, run.segments);
            piece.most = std::max(piece.most, run.pieces + run.segments);
            piece.fixed = std::max(piece.fixed, cellEdges + run.breaks);
            fallback = fallback || run.fallback;
        }
        piece.line = m_body.line() * (fallback ? fallbackLines : 1);
        piece.indent = place.x;
        add(piece);
    }

    // The pieces of a block inside a leaf (or the leaf itself).
    void pieces(const MarkdownBlock &block, Place place)
    {
        switch (block.kind) {
        case MarkdownBlock::Kind::Paragraph: {
            Run run;
            run.add(block.inlines(), m_body, m_code);
            text(run, m_body, blockGap, place);
            break;
        }
        case MarkdownBlock::Kind::Heading: {
            Faces &faces = headingFaces(block.headingLevel);
            Run run;
            run.add(block.inlines(), faces, m_code);
            text(run, faces, blockGap, place);
            break;
        }
        case MarkdownBlock::Kind::ThematicBreak:
            // Every rule is the same line of characters, weighed once.
            if (!m_rule) {
                m_rule.emplace();
                m_rule->add(QString(markdownRuleLength, QChar(0x2500)), m_body);
            }
            text(*m_rule, m_body, blockGap, place);
            break;
        case MarkdownBlock::Kind::CodeBlock:
        case MarkdownBlock::Kind::HtmlBlock: {
            Run run;
            run.add(block.literal(), m_code);
            // Each line is a block of its own, with no gap of its own between.
            run.breaks = 0;
            text(run, m_code, codeGaps, place);
            break;
        }
        case MarkdownBlock::Kind::BlockQuote:
            fixed(quoteGaps);
            if (block.children().isEmpty()) {
                fixed(m_body.line() + blockGap);
            } else {
                for (const MarkdownBlock &child : block.children())
                    pieces(child, quoted(place));
            }
            break;
        case MarkdownBlock::Kind::BulletList:
        case MarkdownBlock::Kind::OrderedList:
            fixed(blockGap);
            for (qsizetype i = 0; i < block.items().size(); ++i)
                item(block, i, place);
            break;
        case MarkdownBlock::Kind::Table: {
            fixed(tableEdges + m_body.line() + blockGap);
            const qsizetype first = m_into.m_pieces.size();
            Columns columns;
            for (const auto &row : block.rows())
                this->row(row, columns, place);
            columns.give(m_into.m_pieces, first, place);
            break;
        }
        }
    }

    Faces &headingFaces(int level)
    {
        const int at = std::clamp(level, 1, 6) - 1;
        if (at >= 3 && !m_theme.headingsFourToSixStyled)
            return m_body;
        if (!m_headings[at]) {
            QFont heading = m_font;
            heading.setPixelSize(m_theme.headingSizes[at]);
            heading.setWeight(QFont::DemiBold);
            m_headings[at] = &Faces::of(heading);
        }
        return *m_headings[at];
    }

    MarkdownHeightBounds &m_into;
    const MarkdownStretches &m_stretches;
    const QFont &m_font;
    const MarkdownTheme &m_theme;
    Faces &m_body;
    Faces &m_code;
    std::array<Faces *, 6> m_headings {};
    std::optional<Run> m_rule;
    qsizetype m_leaf = 0;
    // Margins of the quotes and tables opened before the next leaf.
    float m_pending = 0;
};

const MarkdownColumns *MarkdownHeightBounds::columnsAt(qsizetype leaf) const
{
    const auto after = std::upper_bound(
        m_shared.cbegin(), m_shared.cend(), leaf,
        [](qsizetype at, const SharedTable &table) { return at < table.firstLeaf; });
    if (after == m_shared.cbegin() || leaf >= (after - 1)->endLeaf)
        return nullptr;
    return &(after - 1)->columns;
}

MarkdownHeightBounds::MarkdownHeightBounds(const MarkdownDocument &document,
                                           const MarkdownStretches &stretches, const QFont &font,
                                           const MarkdownTheme &theme)
{
    HeightWalk walk(*this, stretches, font, theme);
    walk.leaves(document, {});
    walk.finish();
}

double MarkdownHeightBounds::Piece::heightAt(int width) const
{
    if (line <= 0)
        return fixed;
    const float room = float(width) - indent;
    qint64 lines = most;
    if (natural > 0) {
        lines = natural <= float(width) ? segments : most;
    } else {
        const float filled = std::max(room - longest, (room - widest) / 2);
        // Where every line fits, none wraps.
        if (widestSegment <= room)
            lines = segments;
        else if (filled > 0)
            lines = std::min<qint64>(most, segments + qint64(std::floor(advance / filled)));
    }
    return fixed + double(line) * double(lines);
}

int MarkdownHeightBounds::heightOf(qsizetype stretch, int width) const
{
    double height = 0;
    for (qsizetype piece = m_first.at(stretch); piece < m_first.at(stretch + 1); ++piece)
        height += m_pieces.at(piece).heightAt(width);
    return int(std::ceil(height));
}
