/*
 * Shows a memory kind as a tinted symbol with an optional word. The constructor and setKind() draw
 * symbol, tint, word and accessible name from the same lookups, so a change to one belongs in the
 * other too.
 */
#include "memory_kind_badge.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>

const DynamicColor &memoryKindTint(MemoryKind kind)
{
    switch (kind) {
    case MemoryKind::Decision:
    case MemoryKind::ResearchNote:
        return Tokens::accent;
    case MemoryKind::Plan:
    case MemoryKind::Fact:
        return Tokens::info;
    case MemoryKind::Bug:
        return Tokens::danger;
    case MemoryKind::Artifact:
    case MemoryKind::Assumption:
        return Tokens::warning;
    case MemoryKind::Task:
        return Tokens::success;
    case MemoryKind::Team:
    case MemoryKind::Steps:
    case MemoryKind::WorkingStyle:
        return Tokens::accent;
    // Notes leave the switch for the tertiary ink below, as would a value outside the enumeration.
    case MemoryKind::Note:
        break;
    }
    return Tokens::inkTertiary;
}

MemoryKindBadge::MemoryKindBadge(MemoryKind kind, bool showLabel, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_symbol = new TWSymbolView(memoryKindSymbol(kind), 10, this);
    m_symbol->setColor(memoryKindTint(kind));
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // Decided once: without a label here `m_label` stays null, and setKind() doesn't create one
    // later.
    if (showLabel) {
        m_label = new TWText(memoryKindWord(kind), Tokens::typeBadge, Tokens::inkTertiary, this);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
    }
    // Set on the badge itself, so the kind can still be read out when just the symbol shows.
    setAccessibleName(memoryKindWord(kind));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MemoryKindBadge::setKind(MemoryKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_symbol->setSymbol(memoryKindSymbol(kind));
    m_symbol->setColor(memoryKindTint(kind));
    if (m_label)
        m_label->setText(memoryKindWord(kind));
    setAccessibleName(memoryKindWord(kind));
}
