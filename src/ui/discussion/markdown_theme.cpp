#include "markdown_theme.h"

MarkdownTheme MarkdownTheme::of(Kind kind, ColorScheme scheme)
{
    MarkdownTheme theme;
    if (kind == Kind::OnAccent) {
        theme.body = Qt::white;
        theme.link = Qt::white;
        theme.linkUnderlined = true;
        theme.inlineCode = Qt::white;
        theme.inlineCodeBackground = withAlpha(Qt::white, 0.16);
        theme.headingsFourToSixStyled = false;
        return theme;
    }
    theme.body = Tokens::ink.resolve(scheme);
    theme.struck = kind == Kind::Struck;
    theme.link = Tokens::accent.resolve(scheme);
    theme.inlineCode = theme.body;
    theme.inlineCodeBackground = Tokens::surface.resolve(scheme);
    theme.quoteBar = Tokens::hairline.resolve(scheme);
    theme.quoteText = Tokens::inkSecondary.resolve(scheme);
    theme.codeBlockBackground = Tokens::surface.resolve(scheme);
    theme.codeBlockText = theme.body;
    return theme;
}
