#pragma once

// The room the writer gives a written body's parts (margins, insets, paddings and borders, in
// pixels), which the height bounds weigh a body by without laying it out: one set, so the two
// never part.
struct MarkdownGeometry
{
    // Below a paragraph, heading, rule or loose list item.
    static constexpr int blockGap = 6;
    // Above and below a code or HTML block.
    static constexpr int codeMargin = 8;
    // A quote's bar, how far past the bar's left its text starts, and its margin above and below.
    static constexpr int quoteBarWidth = 3;
    static constexpr int quoteInset = 11;
    static constexpr int quoteMargin = 8;
    // How far each level of a list moves a quote's bar and a code block's lines in.
    static constexpr int levelIndent = 16;
    // A table's border and the padding around each cell's text.
    static constexpr int tableBorder = 1;
    static constexpr int cellPadding = 4;
    // The pixel size code is written in.
    static constexpr int codePixels = 13;
};
