#pragma once

#include <QFont>

// The system's fixed-pitch font, made sure to be one: a desktop whose "monospace" alias points
// at a font that does not declare a fixed pitch (Debian's Noto Sans Mono, pulled in by other
// packages) gets the first installed fixed-pitch family instead. Panes lay out a cell grid, and
// the kit's monospaced texts line up, only over a fixed-pitch font.
QFont fixedPitchFont();
