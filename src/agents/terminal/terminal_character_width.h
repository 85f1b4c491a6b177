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

CharacterClass characterClass(char32_t code);
