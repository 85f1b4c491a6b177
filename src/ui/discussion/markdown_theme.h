#pragma once

#include "ui/kit/tokens.h"

#include <QColor>

#include <optional>

// How a message body's Markdown is drawn: the standard look, the struck look of a resolved
// message, and the look on the accent bubble of the person's own messages.
struct MarkdownTheme
{
    enum class Kind { Standard, Struck, OnAccent };

    QColor body;
    bool struck = false;
    QColor link;
    // Where a link has the body's colour, only its underline tells it from the text around it.
    bool linkUnderlined = false;
    QColor inlineCode;
    QColor inlineCodeBackground;
    int headingSizes[6] = {22, 18, 18, 14, 14, 14};
    bool headingsFourToSixStyled = true;
    // Block quotes and code blocks keep the view's defaults when absent.
    std::optional<QColor> quoteBar;
    std::optional<QColor> quoteText;
    std::optional<QColor> codeBlockBackground;
    std::optional<QColor> codeBlockText;

    static MarkdownTheme of(Kind kind, ColorScheme scheme);
};
