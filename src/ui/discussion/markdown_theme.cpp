#include "markdown_theme.h"

MarkdownTheme MarkdownTheme::of(Kind kind, ColorScheme scheme)
{
    MarkdownTheme theme;
    if (kind == Kind::OnAccent) {
        theme.body = Qt::white;
        theme.link = Qt::white;
        theme.linkUnderlined = true;
        theme.inlineCode = Qt::white;
        // A darker wash than the bubble: white code on a lighter one stood under 4.5:1.
        theme.inlineCodeBackground = withAlpha(Qt::black, 0.16);
        theme.headingsFourToSixStyled = false;
        return theme;
    }
    theme.body = Tokens::ink.resolve(scheme);
    theme.struck = kind == Kind::Struck;
    // The accent stands only 3.7:1 from a light bubble: a link is text, and reads at 4.5:1 on
    // each ground a body is drawn on (the agent's bubble, a page send's, the help's card).
    theme.link = Tokens::accent.resolve(scheme);
    for (const DynamicColor *ground : {&Tokens::surface, &Tokens::card, &Tokens::violetWash})
        theme.link = readableOn(theme.link, ground->resolve(scheme), 4.5);
    theme.inlineCode = theme.body;
    // Code stands on a wash of the text's own ink: the bubble is the surface colour itself, and
    // code drawn on that shows no ground at all.
    theme.inlineCodeBackground = withAlpha(theme.body, 0.07);
    theme.quoteBar = Tokens::hairline.resolve(scheme);
    theme.quoteText = Tokens::inkSecondary.resolve(scheme);
    theme.codeBlockBackground = theme.inlineCodeBackground;
    theme.codeBlockText = theme.body;
    return theme;
}
