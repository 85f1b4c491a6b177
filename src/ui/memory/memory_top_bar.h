#pragma once

#include "memory/memory_home.h"

#include <QList>
#include <QWidget>

class FilterChip;
class QCheckBox;
class TWSearchField;

// A filter's row: its title in a 48 px box, then its chips, wrapping onto more lines where the
// row is narrower than all of them; read as "<title> filter". The chips move into the row.
QWidget *filterChipRow(const QString &label, const QList<FilterChip *> &chips, QWidget *parent);

// The memory home's filter controls: "Filter memory" with the "Remembered" scope, the help
// line, the Kind chips (All, then the kinds in the home's order without tasks), the Trust chips
// and "Show operational items". Edits go out as signals; the owner hands the filter back.
class MemoryTopBar final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString helpText = QStringLiteral(
        "Browse what the AI remembers. Press Ctrl+Shift+Space to search the whole workspace.");

    explicit MemoryTopBar(QWidget *parent = nullptr);

    // The chips and the toggle show this filter.
    void setFilter(const MemoryFilter &filter);

    TWSearchField *searchField() const { return m_search; }
    // "All" first, then one per kind on offer.
    const QList<FilterChip *> &kindChips() const { return m_kindChips; }
    const QList<FilterChip *> &trustChips() const { return m_trustChips; }
    QCheckBox *operationalToggle() const { return m_operational; }
    // The kinds the chips offer, after "All".
    static QList<MemoryKind> chipKinds();

Q_SIGNALS:
    void filterTextChanged(const QString &text);
    // The chips and the toggle change the filter they were last given.
    void filterChanged(const MemoryFilter &filter);

private:
    MemoryFilter m_filter;
    TWSearchField *m_search;
    QList<FilterChip *> m_kindChips;
    QList<FilterChip *> m_trustChips;
    QCheckBox *m_operational;
};
