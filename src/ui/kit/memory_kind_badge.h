#pragma once

#include "foundation/memory_kind.h"
#include "ui/kit/tokens.h"

#include <QWidget>

class TWSymbolView;
class TWText;

// The kind's colour: accent for decisions and research, info for plans and facts, danger for
// bugs, warning for artifacts and assumptions, success for tasks, tertiary ink for notes.
const DynamicColor &memoryKindTint(MemoryKind kind);

// A memory kind's symbol in its tint, with its label beside it when asked; read to assistive
// technology as the label either way.
class MemoryKindBadge final : public QWidget
{
    Q_OBJECT
public:
    MemoryKindBadge(MemoryKind kind, bool showLabel, QWidget *parent = nullptr);

    void setKind(MemoryKind kind);
    MemoryKind kind() const { return m_kind; }

private:
    MemoryKind m_kind;
    TWSymbolView *m_symbol;
    TWText *m_label = nullptr;
};
