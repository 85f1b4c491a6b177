#include "agents/terminal/terminal_screen.h"

#include "tallowin_kit/text_rules.h"

#include "agents/terminal/terminal_character_width.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(sizeof(VTermColor) == sizeof(uint32_t));
static_assert(sizeof(ScreenCell) == 16);

namespace {

// Lines and bytes the scrollback of one pane keeps.
constexpr int scrollbackLines = 2000;
constexpr qsizetype scrollbackBytes = 4 * 1024 * 1024;

bool defaultBackground(uint32_t packed)
{
    VTermColor color;
    std::memcpy(&color, &packed, sizeof color);
    return VTERM_COLOR_IS_DEFAULT_BG(&color);
}

void setBits(uint32_t &attributes, uint32_t mask, bool on)
{
    attributes = on ? (attributes | mask) : (attributes & ~mask);
}

void setField(uint32_t &attributes, int shift, int width, int value)
{
    const auto mask = static_cast<uint32_t>(((1 << width) - 1) << shift);
    attributes = (attributes & ~mask) | (static_cast<uint32_t>(value << shift) & mask);
}

} // namespace

void TerminalScreen::Grid::reset(int rows, int columns, const ScreenCell &fill)
{
    cells.assign(static_cast<size_t>(rows) * columns, fill);
    written.assign(static_cast<size_t>(rows), 0);
    tail.assign(static_cast<size_t>(rows), fill.pen);
    wraps.assign(static_cast<size_t>(rows), 0);
    order.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[static_cast<size_t>(r)] = r;
}

TerminalScreen::TerminalScreen(int rows, int columns)
    : m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
    , m_eraseRowLimit(m_rows)
    , m_rowVersions(static_cast<size_t>(m_rows), 0)
    , m_scrollback(scrollbackLines, scrollbackBytes)
{
    m_primary.reset(m_rows, m_columns, ScreenCell {});
    m_alt.reset(m_rows, m_columns, ScreenCell {});
}

int TerminalScreen::widthAt(int rowIndex, int column) const
{
    const ScreenCell *cells = row(rowIndex);
    return column < m_columns - 1 && cells[column + 1].code == ScreenCell::continuation ? 2 : 1;
}

void TerminalScreen::appendText(QString &out, char32_t code) const
{
    if (code == ScreenCell::blank || code == ScreenCell::continuation)
        return;
    if (code < 0xD800 || (code >= 0xE000 && code < 0x10000)) {
        out += QChar(static_cast<char16_t>(code));
        return;
    }
    if (code < ScreenCell::firstCluster) {
        out += TallowinKit::TextRules::textOfCodePoint(code);
        return;
    }
    const std::u32string &cluster = m_clusters[code - ScreenCell::firstCluster];
    out += TallowinKit::TextRules::textOfCodePoints(cluster.data(),
                                                    static_cast<qsizetype>(cluster.size()));
}

QString TerminalScreen::textOf(char32_t code) const
{
    QString text;
    appendText(text, code);
    return text;
}

void TerminalScreen::touchRange(int from, int to)
{
    if (from <= 0 && to >= m_rows) {
        m_screenVersion = ++m_version;
    } else {
        for (int r = std::max(0, from); r < std::min(to, m_rows); ++r)
            touch(r);
    }
    m_damaged = true;
}

char32_t TerminalScreen::codeFor(const uint32_t *chars, int count)
{
    if (count == 1 && chars[0] < ScreenCell::firstCluster)
        return chars[0];
    std::u32string cluster(chars, chars + count);
    if (const auto found = m_clusterCodes.find(cluster); found != m_clusterCodes.end())
        return found->second;
    // Clusters no cell uses any more are dropped once the table outgrows the screens.
    if (m_clusters.size() >= 4 * m_primary.cells.size() + 1024)
        collectClusters();
    const char32_t code = ScreenCell::firstCluster + static_cast<char32_t>(m_clusters.size());
    m_clusters.push_back(cluster);
    m_clusterCodes.emplace(std::move(cluster), code);
    return code;
}

void TerminalScreen::collectClusters()
{
    std::vector<std::u32string> kept;
    std::unordered_map<std::u32string, char32_t> codes;
    for (Grid *grid : {&m_primary, &m_alt}) {
        for (ScreenCell &cell : grid->cells) {
            if (cell.code < ScreenCell::firstCluster || cell.code == ScreenCell::continuation)
                continue;
            const std::u32string &cluster = m_clusters[cell.code - ScreenCell::firstCluster];
            auto [it, added] = codes.try_emplace(
                cluster, ScreenCell::firstCluster + static_cast<char32_t>(kept.size()));
            if (added)
                kept.push_back(cluster);
            cell.code = it->second;
        }
    }
    m_clusters = std::move(kept);
    m_clusterCodes = std::move(codes);
}

bool TerminalScreen::isWide(char32_t code) const
{
    if (code == ScreenCell::blank || code == ScreenCell::continuation)
        return false;
    if (code < ScreenCell::firstCluster)
        return characterClass(code).width == 2;
    const size_t cluster = code - ScreenCell::firstCluster;
    return cluster < m_clusters.size() && !m_clusters[cluster].empty()
        && characterClass(m_clusters[cluster].front()).width == 2;
}

void TerminalScreen::breakWideCharacters(ScreenCell *cells, int start, int end) const
{
    // As xterm: a wide character losing one half loses the other, left blank in its pen.
    // (A right half left alone by a shift of cells, as libvterm leaves it, has no left half.)
    if (start > 0 && start < m_columns && cells[start].code == ScreenCell::continuation
        && isWide(cells[start - 1].code))
        cells[start - 1].code = ScreenCell::blank;
    if (end > 0 && end < m_columns && cells[end].code == ScreenCell::continuation)
        cells[end].code = ScreenCell::blank;
}

void TerminalScreen::mendWideCharacter(int rowIndex, int column)
{
    // As xterm: a half of a wide character that lost the other is left blank in its pen.
    ScreenCell *cells = rowAt(rowIndex);
    if (column < m_columns && cells[column].code == ScreenCell::continuation
        && (column == 0 || !isWide(cells[column - 1].code)))
        cells[column].code = ScreenCell::blank;
    if (column > 0 && isWide(cells[column - 1].code)
        && (column == m_columns || cells[column].code != ScreenCell::continuation))
        cells[column - 1].code = ScreenCell::blank;
}

int TerminalScreen::putGlyph(const uint32_t *chars, int width, bool protectedCell, bool dwl,
                             int dhl, int rowIndex, int column)
{
    if (rowIndex < 0 || rowIndex >= m_rows || column < 0 || column >= m_columns)
        return 0;
    ScreenCell *cells = rowAt(rowIndex);
    breakWideCharacters(cells, column, column + std::max(1, width));
    ScreenCell &cell = cells[column];
    constexpr uint32_t lineMask
        = ScreenPen::Protected | ScreenPen::DoubleWidthLine | (3 << ScreenPen::doubleHeightShift);
    const auto lineBits
        = static_cast<uint32_t>((protectedCell ? uint32_t(ScreenPen::Protected) : 0u)
                                | (dwl ? uint32_t(ScreenPen::DoubleWidthLine) : 0u)
                                | ((dhl & 3) << ScreenPen::doubleHeightShift));
    if (chars[0] == 0) {
        // As libvterm: nothing to put clears the characters and keeps the cell's pen.
        cell.code = ScreenCell::blank;
        cell.pen.attributes = (cell.pen.attributes & ~lineMask) | lineBits;
    } else {
        if (chars[1] == 0 && chars[0] < ScreenCell::firstCluster) {
            cell.code = chars[0];
        } else {
            int count = 1;
            while (count < VTERM_MAX_CHARS_PER_CELL && chars[count])
                ++count;
            cell.code = codeFor(chars, count);
        }
        cell.pen = m_pen;
        cell.pen.attributes = (m_pen.attributes & ~lineMask) | lineBits;
    }
    for (int c = 1; c < width && column + c < m_columns; ++c)
        cells[column + c].code = ScreenCell::continuation;
    wrote(rowIndex, column + std::max(1, width));
    touch(rowIndex);
    m_damaged = true;
    return 1;
}

void TerminalScreen::putAscii(int rowIndex, int column, const char *text, int count,
                              bool protectedCell, bool dwl, int dhl)
{
    count = std::min(count, m_columns - column);
    if (rowIndex < 0 || rowIndex >= m_rows || column < 0 || count <= 0)
        return;
    constexpr uint32_t lineMask
        = ScreenPen::Protected | ScreenPen::DoubleWidthLine | (3 << ScreenPen::doubleHeightShift);
    ScreenPen pen = m_pen;
    pen.attributes = static_cast<uint32_t>((m_pen.attributes & ~lineMask)
                                           | (protectedCell ? uint32_t(ScreenPen::Protected) : 0u)
                                           | (dwl ? uint32_t(ScreenPen::DoubleWidthLine) : 0u)
                                           | ((dhl & 3) << ScreenPen::doubleHeightShift));
    breakWideCharacters(rowAt(rowIndex), column, column + count);
    ScreenCell *cells = rowAt(rowIndex) + column;
    static_assert(sizeof(ScreenCell) == 16 && offsetof(ScreenCell, pen) == 4
                  && offsetof(ScreenPen, foreground) == 0 && offsetof(ScreenPen, background) == 4
                  && offsetof(ScreenPen, attributes) == 8);
    static_assert(std::endian::native == std::endian::little);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
#if defined(__SSE2__)
    // Each cell is the pen's cell with its first unit set to the byte: one store a cell.
    const __m128i blankCell
        = _mm_set_epi32(static_cast<int>(pen.attributes), static_cast<int>(pen.background),
                        static_cast<int>(pen.foreground), 0);
    auto *out = reinterpret_cast<__m128i *>(cells);
    auto put = [&](int i) { _mm_storeu_si128(out + i, _mm_insert_epi16(blankCell, bytes[i], 0)); };
    // Four cells a turn: the loop's own count and jump would be half the work of a cell.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        put(i);
        put(i + 1);
        put(i + 2);
        put(i + 3);
    }
    for (; i < count; ++i)
        put(i);
#else
    // Each cell written as two words made beforehand (the code beside the foreground, then the
    // background and attributes): two stores a cell, not one a field.
    const uint64_t foreground = uint64_t(pen.foreground) << 32;
    const uint64_t rest = uint64_t(pen.background) | uint64_t(pen.attributes) << 32;
    auto *words = reinterpret_cast<unsigned char *>(cells);
    auto put = [&](int i) {
        const uint64_t first = foreground | bytes[i];
        std::memcpy(words + 16 * i, &first, sizeof first);
        std::memcpy(words + 16 * i + 8, &rest, sizeof rest);
    };
    // Two cells a turn: the loop's own count and jump are half the work of a cell.
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        put(i);
        put(i + 1);
    }
    if (i < count)
        put(i);
#endif
    wrote(rowIndex, column + count);
    touch(rowIndex);
    m_damaged = true;
}

int TerminalScreen::cursorRow() const
{
    return m_state ? m_state->cursorRow() : 0;
}

int TerminalScreen::cursorColumn() const
{
    return m_state ? m_state->cursorColumn() : 0;
}

ScreenCell TerminalScreen::erasedCell(int rowIndex) const
{
    ScreenCell cell;
    cell.pen = m_pen;
    if (m_state) {
        setBits(cell.pen.attributes, ScreenPen::DoubleWidthLine,
                m_state->doubleWidthLine(rowIndex));
        setField(cell.pen.attributes, ScreenPen::doubleHeightShift, 2,
                 m_state->doubleHeightLine(rowIndex));
    }
    return cell;
}

void TerminalScreen::fillCells(ScreenCell *cells, int count, const ScreenCell &fill)
{
    // A span as long as a line is copied from cells that hold the fill already (the library's
    // copy moves several cells a store); the kept cells are the last long span's fill, and
    // any other fill is written cell by cell and kept for the next.
    constexpr int copiedFrom = 16;
    const bool kept = fill.code == m_fillRowCell.code && fill.pen == m_fillRowCell.pen;
    if (count >= copiedFrom && kept && m_fillRowCells >= count) {
        std::memcpy(static_cast<void *>(cells), m_fillRow.data(),
                    static_cast<size_t>(count) * sizeof(ScreenCell));
        return;
    }
    std::fill(cells, cells + count, fill);
    if (count < copiedFrom)
        return;
    if (m_fillRow.size() < static_cast<size_t>(count))
        m_fillRow.resize(static_cast<size_t>(count));
    std::memcpy(static_cast<void *>(m_fillRow.data()), cells,
                static_cast<size_t>(count) * sizeof(ScreenCell));
    m_fillRowCell = fill;
    m_fillRowCells = count;
}

void TerminalScreen::eraseCells(int startRow, int endRow, int startColumn, int endColumn,
                                bool selective)
{
    // Rows past the state's own count (a resize under way) are about to be dropped.
    endRow = std::min({endRow, m_rows, m_eraseRowLimit});
    startColumn = std::max(0, startColumn);
    endColumn = std::min(endColumn, m_columns);
    if (startColumn >= endColumn)
        return;
    for (int r = std::max(0, startRow); r < endRow; ++r) {
        const ScreenCell fill = erasedCell(r);
        ScreenCell *cells = rowAt(r);
        breakWideCharacters(cells, startColumn, endColumn);
        int &written = writtenAt(r);
        ScreenPen &tail = tailAt(r);
        // With its end erased, the row no longer runs on into the next.
        if (endColumn == m_columns && !selective)
            m_active->wraps[static_cast<size_t>(m_active->order[static_cast<size_t>(r)])] = 0;
        // Past the written columns the row holds this fill already when the pens agree.
        const bool likeTail = fill.pen == tail;
        const int end = likeTail ? std::min(endColumn, written) : endColumn;
        if (!selective) {
            if (startColumn < end)
                fillCells(cells + startColumn, end - startColumn, fill);
            if (likeTail) {
                if (endColumn >= written)
                    written = std::min(written, startColumn);
            } else if (endColumn == m_columns) {
                tail = fill.pen;
                written = startColumn;
            } else {
                written = std::max(written, endColumn);
            }
        } else {
            for (int c = startColumn; c < end; ++c) {
                if (!cells[c].pen.has(ScreenPen::Protected))
                    cells[c] = fill;
            }
            if (!likeTail)
                written = std::max(written, endColumn);
        }
        touch(r);
    }
    m_damaged = true;
}

void TerminalScreen::erase(int startRow, int endRow, int startColumn, int endColumn, bool selective)
{
    eraseCells(startRow, endRow, startColumn, endColumn, selective);
}

namespace {

// Four cells a turn while they keep the first one's pen and each is one UTF-16 unit below the
// surrogates: their codes go to `out` as units. Stops at the first group that does not, which
// the cell-by-cell loop goes on from; returns where it stopped.
const ScreenCell *singleUnitRun(const ScreenCell *cell, const ScreenCell *end, char16_t *&out)
{
#if defined(__SSE2__)
    static_assert(sizeof(ScreenCell) == 16 && offsetof(ScreenCell, code) == 0
                  && offsetof(ScreenCell, pen) == 4 && offsetof(ScreenPen, foreground) == 0
                  && offsetof(ScreenPen, background) == 4 && offsetof(ScreenPen, attributes) == 8);
    static_assert(std::endian::native == std::endian::little);
    if (end - cell < 4)
        return cell;
    const __m128i penLanes = _mm_set_epi32(-1, -1, -1, 0);
    const __m128i pen
        = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cell)), penLanes);
    // A code below U+D800 shifted right by 11 is below 0x1B; a wide character's right half
    // (all ones) and a cluster's number are not.
    const __m128i lastBelowSurrogates = _mm_set1_epi32(0x1A);
    for (; end - cell >= 4; cell += 4) {
        const auto *group = reinterpret_cast<const __m128i *>(cell);
        const __m128i c0 = _mm_loadu_si128(group);
        const __m128i c1 = _mm_loadu_si128(group + 1);
        const __m128i c2 = _mm_loadu_si128(group + 2);
        const __m128i c3 = _mm_loadu_si128(group + 3);
        const __m128i samePen
            = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(c0, penLanes), pen),
                                          _mm_cmpeq_epi32(_mm_and_si128(c1, penLanes), pen)),
                            _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(c2, penLanes), pen),
                                          _mm_cmpeq_epi32(_mm_and_si128(c3, penLanes), pen)));
        if (_mm_movemask_epi8(samePen) != 0xFFFF)
            break;
        const __m128i codes
            = _mm_unpacklo_epi64(_mm_unpacklo_epi32(c0, c1), _mm_unpacklo_epi32(c2, c3));
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_srli_epi32(codes, 11), lastBelowSurrogates)) != 0)
            break;
        // Each code fits 16 bits: sign-extended from them, the saturating pack keeps it as is.
        const __m128i units
            = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(codes, 16), 16), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), units);
        out += 4;
    }
#else
    (void)end;
    (void)out;
#endif
    return cell;
}

} // namespace

void TerminalScreen::pushToScrollback(int visibleRow)
{
    const ScreenCell *cells = rowAt(visibleRow);
    // Blanks past the written columns count only when they have a background. A double-width
    // line takes what it shows, the first half of its cells.
    int used = defaultBackground(tailAt(visibleRow).background) ? writtenAt(visibleRow) : m_columns;
    if (cells[0].pen.has(ScreenPen::DoubleWidthLine))
        used = std::min(used, std::max(1, m_columns / 2));
    while (used > 0 && cells[used - 1].code == ScreenCell::blank
           && defaultBackground(cells[used - 1].pen.background))
        --used;
    // Most lines hold one UTF-16 unit per cell: written straight in, and their runs of equal
    // pens found in the same pass. A cell of any other length switches the line to keeping
    // where each cell ends.
    TerminalScrollback::Line &line = m_scrollback.openLine(used);
    line.cells = used;
    line.wraps = wraps(visibleRow);
    QChar *units = line.text.data();
    const uint32_t reverse = m_reverse ? uint32_t(ScreenPen::Reverse) : 0u;
    auto addRun = [&](int from, int to, ScreenPen pen) {
        pen.attributes ^= reverse;
        line.runs.push_back({static_cast<uint16_t>(to - from), pen});
    };
    // Runs compare a pen's two colours as one word and its attributes as another.
    auto colours = [](const ScreenPen &pen) {
        uint64_t both;
        std::memcpy(&both, &pen, sizeof both);
        return both;
    };
    static_assert(offsetof(ScreenPen, foreground) == 0 && offsetof(ScreenPen, background) == 4);
    // Run by run: the inner loop compares each cell with its run's first, and stops at a cell
    // of another pen or at one that is not a single unit (the slow pass below goes on from it).
    const ScreenCell *runFrom = cells;
    const ScreenCell *cell = cells;
    const ScreenCell *const end = cells + used;
    char16_t *out = reinterpret_cast<char16_t *>(units);
    bool singleUnits = true;
    while (cell != end) {
        runFrom = cell;
        const uint64_t runColours = colours(cell->pen);
        const uint32_t runAttributes = cell->pen.attributes;
        cell = singleUnitRun(cell, end, out);
        for (; cell != end; ++cell) {
            const char32_t code = cell->code;
            if (code >= 0xD800) [[unlikely]] {
                if (code < 0xE000 || code >= 0x10000) {
                    singleUnits = false;
                    break;
                }
            }
            if (colours(cell->pen) != runColours || cell->pen.attributes != runAttributes)
                break;
            *out++ = static_cast<char16_t>(code); // a blank is U+0000
        }
        if (!singleUnits)
            break;
        if (cell != end)
            addRun(static_cast<int>(runFrom - cells), static_cast<int>(cell - cells), runFrom->pen);
    }
    ScreenPen runPen = used > 0 ? runFrom->pen : ScreenPen {};
    int written = static_cast<int>(cell - cells);
    int runStart = static_cast<int>(runFrom - cells);
    for (int c = written; c < used; ++c) {
        const char32_t code = cells[c].code;
        if (!(cells[c].pen == runPen)) {
            addRun(runStart, c, runPen);
            runStart = c;
            runPen = cells[c].pen;
        }
        if (line.cellEnds.empty()) {
            if (code == ScreenCell::blank) {
                units[written++] = QChar(u'\0');
                continue;
            }
            if (code < 0xD800 || (code >= 0xE000 && code < 0x10000)) {
                units[written++] = QChar(static_cast<char16_t>(code));
                continue;
            }
            line.text.truncate(written);
            line.cellEnds.reserve(static_cast<size_t>(used));
            for (int k = 1; k <= c; ++k)
                line.cellEnds.push_back(static_cast<uint16_t>(k));
        }
        if (code == ScreenCell::blank)
            line.text += QChar(u'\0');
        else
            appendText(line.text, code);
        line.cellEnds.push_back(static_cast<uint16_t>(line.text.size()));
    }
    if (used > 0)
        addRun(runStart, used, runPen);
    if (!line.cellEnds.empty())
        line.text.squeeze();
    m_scrollback.closeLine();
}

void TerminalScreen::moveRect(int destRow, int destEndRow, int destColumn, int destEndColumn,
                              int srcRow, int srcColumn)
{
    // As libvterm's screen: a move that fills the top of the main screen from below, across
    // its whole width, sends the lines above its source to the scrollback.
    if (destRow == 0 && destColumn == 0 && destEndColumn == m_columns && m_active == &m_primary) {
        for (int r = 0; r < srcRow; ++r)
            pushToScrollback(r);
    }
    const int count = destEndColumn - destColumn;
    const int downward = srcRow - destRow;
    const int rightward = srcColumn - destColumn;
    // Nothing outside the screen is read or written, whatever the state asks.
    if (count <= 0 || destRow < 0 || destColumn < 0 || destEndRow > m_rows
        || destEndColumn > m_columns || destRow + downward < 0 || destEndRow + downward > m_rows
        || destColumn + rightward < 0 || destEndColumn + rightward > m_columns)
        return;
    auto copyRow = [&](int r) {
        // What the copy may bring that differs from the row's own tail: the source's written
        // cells, or all of them when the two tails differ.
        const int srcWritten = writtenAt(r + downward);
        const bool sameTail = tailAt(r + downward) == tailAt(r);
        const int changedEnd
            = sameTail ? destColumn + std::clamp(srcWritten - srcColumn, 0, count) : destEndColumn;
        const int destWritten = writtenAt(r);
        int written = std::min(destColumn, destWritten);
        if (changedEnd > destColumn)
            written = changedEnd;
        if (destWritten > destEndColumn)
            written = std::max(written, destWritten);
        std::memmove(static_cast<void *>(rowAt(r) + destColumn), rowAt(r + downward) + srcColumn,
                     static_cast<size_t>(count) * sizeof(ScreenCell));
        writtenAt(r) = written;
        touch(r);
    };
    if (downward < 0) {
        for (int r = destEndRow - 1; r >= destRow; --r)
            copyRow(r);
    } else {
        for (int r = destRow; r < destEndRow; ++r)
            copyRow(r);
    }
    m_damaged = true;
}

void TerminalScreen::scrollRect(int startRow, int endRow, int startColumn, int endColumn,
                                int downward, int rightward)
{
    startRow = std::max(0, startRow);
    endRow = std::min(endRow, m_rows);
    startColumn = std::max(0, startColumn);
    endColumn = std::min(endColumn, m_columns);
    const int height = endRow - startRow;
    const int width = endColumn - startColumn;
    if (height <= 0 || width <= 0)
        return;
    if (std::abs(downward) >= height || std::abs(rightward) >= width) {
        eraseCells(startRow, endRow, startColumn, endColumn, false);
        return;
    }
    if (rightward == 0 && startColumn == 0 && endColumn == m_columns) {
        // Whole rows: turn the ring, then clear the rows that came round.
        auto first = m_active->order.begin() + startRow;
        auto last = m_active->order.begin() + endRow;
        if (downward > 0) {
            if (startRow == 0 && m_active == &m_primary) {
                for (int r = 0; r < downward; ++r)
                    pushToScrollback(r);
            }
            if (downward == 1) {
                // A line feed at the bottom, as a listing makes one per line: the ring turned
                // by one with a single move of its indices.
                const int top = *first;
                std::memmove(&*first, &*first + 1,
                             static_cast<size_t>(last - first - 1) * sizeof top);
                *(last - 1) = top;
            } else {
                std::rotate(first, first + downward, last);
            }
            eraseCells(endRow - downward, endRow, 0, m_columns, false);
        } else {
            std::rotate(first, last + downward, last);
            eraseCells(startRow, startRow - downward, 0, m_columns, false);
        }
        touchRange(startRow, endRow);
        return;
    }
    // Part of the width: move the cells, as libvterm's rectangle scroll does. Where the moved
    // cells meet those erased or left (the rectangle's sides, and for a shift within rows the
    // place the shift closes or opens) a wide character may lose a half.
    const int firstRow = startRow;
    const int lastRow = endRow;
    const int edges[] = {startColumn, endColumn,
                         rightward > 0       ? endColumn - rightward
                             : rightward < 0 ? startColumn - rightward
                                             : startColumn};
    int destColumn = startColumn;
    int destEndColumn = endColumn - rightward;
    int srcColumn = startColumn + rightward;
    if (rightward < 0) {
        destColumn = startColumn - rightward;
        destEndColumn = endColumn;
        srcColumn = startColumn;
    }
    int destRow = startRow;
    int destEndRow = endRow - downward;
    int srcRow = startRow + downward;
    if (downward < 0) {
        destRow = startRow - downward;
        destEndRow = endRow;
        srcRow = startRow;
    }
    moveRect(destRow, destEndRow, destColumn, destEndColumn, srcRow, srcColumn);
    if (downward > 0)
        startRow = endRow - downward;
    else if (downward < 0)
        endRow = startRow - downward;
    if (rightward > 0)
        startColumn = endColumn - rightward;
    else if (rightward < 0)
        endColumn = startColumn - rightward;
    eraseCells(startRow, endRow, startColumn, endColumn, false);
    for (int r = firstRow; r < lastRow; ++r) {
        for (const int edge : edges)
            mendWideCharacter(r, edge);
    }
}

int TerminalScreen::setProperty(int property, const void *value)
{
    const auto *v = static_cast<const VTermValue *>(value);
    switch (property) {
    case VTERM_PROP_ALTSCREEN:
        if ((m_active == &m_alt) != v->boolean)
            ++m_screenSwitches;
        m_active = v->boolean ? &m_alt : &m_primary;
        touchAll();
        return 1;
    case VTERM_PROP_REVERSE:
        m_reverse = v->boolean;
        touchAll();
        return 1;
    case VTERM_PROP_CURSORVISIBLE:
        m_cursorVisible = v->boolean;
        m_damaged = true;
        return 1;
    case VTERM_PROP_CURSORBLINK:
        m_cursorBlink = v->boolean;
        return 1;
    case VTERM_PROP_CURSORSHAPE:
        m_cursorShape = v->number;
        m_damaged = true;
        return 1;
    case VTERM_PROP_TITLE:
        m_titles.append(QString::fromUtf8(v->string ? v->string : ""));
        return 1;
    case VTERM_PROP_MOUSE:
        // Taken, so the state keeps what the program asked of the mouse and the view reports it.
        return 1;
    default:
        return 0;
    }
}

void TerminalScreen::resize(int rows, int columns, int *rowDelta)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    // The state counts the new rows already; erases past them do nothing.
    m_eraseRowLimit = rows;
    if (m_active == &m_primary && rows < m_rows) {
        // Fewer rows: the lines below the cursor that hold nothing go first; then the top
        // lines scroll off into the scrollback.
        const int cursorRowIndex = cursorRow();
        int r = m_rows - 1;
        for (; r >= rows; --r) {
            const ScreenCell *cells = rowAt(r);
            const bool blankRow = std::all_of(cells, cells + m_columns, [](const ScreenCell &c) {
                return c.code == ScreenCell::blank;
            });
            if (!blankRow || cursorRowIndex == r)
                break;
        }
        const int firstBlankRow = r + 1;
        if (firstBlankRow > rows) {
            scrollRect(0, m_rows, 0, m_columns, firstBlankRow - rows, 0);
            *rowDelta -= firstBlankRow - rows;
        }
    }
    ScreenCell fill;
    fill.pen = m_pen;
    for (Grid *grid : {&m_primary, &m_alt}) {
        Grid resized;
        resized.reset(rows, columns, fill);
        for (int r = 0; r < std::min(rows, m_rows); ++r) {
            std::copy_n(grid->row(r, m_columns), std::min(columns, m_columns),
                        resized.row(r, columns));
            // The row's old tail stays where it was unless it is what the new columns hold.
            const auto stored = static_cast<size_t>(grid->order[static_cast<size_t>(r)]);
            resized.wraps[static_cast<size_t>(r)] = grid->wraps[stored];
            resized.written[static_cast<size_t>(r)] = grid->tail[stored] == fill.pen
                ? std::min(grid->written[stored], columns)
                : std::min(m_columns, columns);
        }
        *grid = std::move(resized);
    }
    m_rows = rows;
    m_columns = columns;
    m_eraseRowLimit = rows;
    m_rowVersions.assign(static_cast<size_t>(rows), 0);
    touchAll();
}

void TerminalScreen::setLineInfo(int rowIndex, bool doubleWidth, int doubleHeight,
                                 bool wasDoubleWidth, int wasDoubleHeight)
{
    if (rowIndex < 0 || rowIndex >= m_rows
        || (doubleWidth == wasDoubleWidth && doubleHeight == wasDoubleHeight))
        return;
    ScreenCell *cells = rowAt(rowIndex);
    for (int c = 0; c < m_columns; ++c) {
        setBits(cells[c].pen.attributes, ScreenPen::DoubleWidthLine, doubleWidth);
        setField(cells[c].pen.attributes, ScreenPen::doubleHeightShift, 2, doubleHeight);
    }
    ScreenPen &tail = tailAt(rowIndex);
    setBits(tail.attributes, ScreenPen::DoubleWidthLine, doubleWidth);
    setField(tail.attributes, ScreenPen::doubleHeightShift, 2, doubleHeight);
    // As xterm, the cells a double-width line does not show are kept: a single-width line
    // shows them again.
    touch(rowIndex);
    m_damaged = true;
}

void TerminalScreen::setWraps(int rowIndex)
{
    if (rowIndex >= 0 && rowIndex < m_rows)
        m_active->wraps[static_cast<size_t>(m_active->order[static_cast<size_t>(rowIndex)])] = 1;
}
