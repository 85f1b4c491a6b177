#pragma once

// How a code point takes its place on screen, as libvterm 0.1.4 counts it: its width in
// columns (-1 for a C1 control, which moves the cursor back) and whether it joins the glyph
// before it. The table is libvterm's own, read back from it; the state test checks every code
// point against it.
struct CharacterClass
{
    int width = 1;
    bool combining = false;
};

// Past Latin-1's marks (from U+0300): a table of the basic plane, and the ranges beyond it.
CharacterClass characterClassBeyondLatin(char32_t code);

inline CharacterClass characterClass(char32_t code)
{
    if (code < 0x300)
        return {code >= 0x80 && code < 0xA0 ? -1 : 1, false};
    return characterClassBeyondLatin(code);
}
