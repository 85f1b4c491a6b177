/*
 * Builds the filter controls over the memory list and keeps the filter they stand for in m_filter.
 * A chip click or a toggle of the checkbox changes one field of m_filter and emits the whole
 * filter, so the other fields travel along unchanged. The click handlers do not set a chip's
 * selection; setFilter() does that when the owner hands the filter back. Search text takes its own
 * path as filterTextChanged and is not written into m_filter here.
 */
#include "memory_top_bar.h"

#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

MemoryTopBar::MemoryTopBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("memory.topBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = new TWSearchField(QStringLiteral("Filter memory"), false, this);
    m_search->setObjectName(QStringLiteral("memory.filterText"));
    connect(m_search, &TWSearchField::queryChanged, this, &MemoryTopBar::filterTextChanged);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(new TWScopeLabel(QStringLiteral("Remembered"), this));
    column->addLayout(searchRow);

    auto *help = new TWText(helpText, Tokens::typeCaption, Tokens::inkTertiary, this);
    help->setWordWrap(true);
    column->addWidget(help);

    // "All" has to be the first chip appended: setFilter() reaches it through first() and expects
    // the kinds from position 1 on. Clicking it empties the optional kind, which stands for no
    // restriction.
    auto *all = new FilterChip(QStringLiteral("All"), true, this);
    connect(all, &FilterChip::clicked, this, [this] {
        m_filter.kind.reset();
        Q_EMIT filterChanged(m_filter);
    });
    m_kindChips.append(all);
    for (const MemoryKind kind : chipKinds()) {
        auto *chip = new FilterChip(memoryKindWord(kind), false, this);
        // The kind is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(chip, &FilterChip::clicked, this, [this, kind] {
            m_filter.kind = kind;
            Q_EMIT filterChanged(m_filter);
        });
        m_kindChips.append(chip);
    }
    column->addWidget(filterChipRow(QStringLiteral("Kind"), m_kindChips, this));
    for (const TrustFilter trust : allTrustFilters) {
        auto *chip = new FilterChip(trustFilterLabel(trust), trust == TrustFilter::Any, this);
        connect(chip, &FilterChip::clicked, this, [this, trust] {
            m_filter.trust = trust;
            Q_EMIT filterChanged(m_filter);
        });
        m_trustChips.append(chip);
    }
    column->addWidget(filterChipRow(QStringLiteral("Trust"), m_trustChips, this));

    m_operational = new QCheckBox(QStringLiteral("Show operational items"), this);
    m_operational->setObjectName(QStringLiteral("memory.showOperational"));
    m_operational->setFont(kitFont(Tokens::typeCaption));
    m_operational->setAccessibleDescription(
        QStringLiteral("Reveals system probes and tasks that are hidden by default"));
    // toggled also fires when setChecked() changes the box from code. The comparison stops that
    // echo, so handing a filter in does not send one back out.
    connect(m_operational, &QCheckBox::toggled, this, [this](bool on) {
        if (on == m_filter.showOperational)
            return;
        m_filter.showOperational = on;
        Q_EMIT filterChanged(m_filter);
    });
    column->addWidget(m_operational);
}

// The constructor and setFilter() both walk this list, so its order ties each kind to its chip.
QList<MemoryKind> MemoryTopBar::chipKinds()
{
    QList<MemoryKind> kinds;
    for (const MemoryKind kind : MemoryKindGroup::kindOrder) {
        // Tasks show only through the operational toggle; what the program keeps has its own
        // screens.
        if (kind != MemoryKind::Task && !MemoryKindGroup::isProgramKind(kind))
            kinds.append(kind);
    }
    return kinds;
}

QWidget *filterChipRow(const QString &label, const QList<FilterChip *> &chips, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setAccessibleName(label + QStringLiteral(" filter"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *name = new TWText(label, Tokens::typeCaption, Tokens::inkTertiary, row);
    name->setFixedWidth(48);
    // Level with the chips' first line.
    if (!chips.isEmpty())
        name->setMinimumHeight(chips.first()->sizeHint().height());
    line->addWidget(name, 0, Qt::AlignTop);
    // A row narrower than its chips wraps them onto more lines: none is ever cut at its edge.
    auto *strip = new QWidget(row);
    auto *flow = new FlowLayout(8, 8, strip);
    for (FilterChip *chip : chips) {
        // The chips become children of the strip and are destroyed with it; the lists in
        // MemoryTopBar hold plain pointers to them.
        chip->setParent(strip);
        flow->addWidget(chip);
    }
    line->addWidget(strip, 1);
    return row;
}

void MemoryTopBar::setFilter(const MemoryFilter &filter)
{
    // Stored before the checkbox is touched, since its handler compares the new state with
    // m_filter.
    m_filter = filter;
    const QList<MemoryKind> kinds = chipKinds();
    m_kindChips.first()->setSelected(!filter.kind);
    // kinds.at(0) belongs to m_kindChips.at(1), because "All" sits at 0. A kind without a chip,
    // such as Task, leaves the whole row unselected, "All" included.
    for (int i = 0; i < kinds.size(); ++i)
        m_kindChips.at(i + 1)->setSelected(filter.kind == kinds.at(i));
    for (int i = 0; i < int(allTrustFilters.size()); ++i)
        m_trustChips.at(i)->setSelected(filter.trust == allTrustFilters.at(i));
    m_operational->setChecked(filter.showOperational);
}
