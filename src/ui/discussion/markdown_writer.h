#pragma once

#include "discussion/markdown/markdown_document.h"
#include "markdown_theme.h"

class QTextDocument;

// Writes a parsed body into a text document node by node, every text as plain characters (raw
// HTML included), so nothing written by an agent reaches the rich-text parser.
void writeMarkdown(QTextDocument &target, const MarkdownDocument &document,
                   const MarkdownTheme &theme);
