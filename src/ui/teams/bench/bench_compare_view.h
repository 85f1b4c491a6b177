#pragma once

#include "teams/bench/bench_row_facts.h"

#include <QHash>
#include <QWidget>

#include <optional>

class BenchCompareRow;
class QAbstractButton;
class QVBoxLayout;

// The bench as a column of comparable rows: persona, what it does, what it is best at, its
// model and its add control (as many of the middle three as its width gives room to read); one row
// at a time opens its contract beneath it. Rows sort by name or model, and each row drags as
// "tallowin.bench:<id>".
class BenchCompareView final : public QWidget
{
    Q_OBJECT
public:
    explicit BenchCompareView(const QString &teamId, QWidget *parent = nullptr);

    // Rows are kept by persona id: a row whose persona stays is updated, not rebuilt.
    void setRows(const QList<BenchRowFacts> &rows);
    void setLibrary(const QList<AgentRecipe> &library);
    // Another team's bench: the rows are built again under its identifiers.
    void setTeamId(const QString &teamId);

    BenchGrouping::CompareSort sort() const { return m_sort; }
    const std::optional<QString> &expanded() const { return m_expanded; }
    void toggleSort(BenchGrouping::CompareSort key);
    void toggleExpanded(const QString &personaId);

    // Which of the optional columns show, each only where it gets room to be read.
    struct Columns
    {
        bool does = true;
        bool bestAt = true;
        bool model = true;

        bool operator==(const Columns &) const = default;
    };
    // The columns a view `width` wide shows: "Best at" goes first, then the model, then "Does";
    // a text column keeps at least `textColumnWidth`.
    static constexpr int textColumnWidth = 110;
    static Columns columnsFor(int width);

    struct ContractRow
    {
        QString label;
        QString value;

        bool operator==(const ContractRow &) const = default;
    };
    // The contract's grid: model, fallback, provider, the siblings in `library` when there
    // are any, and the use on saved teams.
    static QList<ContractRow> contractRows(const BenchRowFacts &facts,
                                           const QList<AgentRecipe> &library);

    // The persona ids in shown order.
    QStringList shownOrder() const;
    QWidget *rowWidget(const QString &personaId) const;
    QAbstractButton *sortButton(BenchGrouping::CompareSort key) const;

Q_SIGNALS:
    void addRequested(const AgentRecipe &persona);
    void recastAndAddRequested(const QString &kind, const AgentRecipe &persona);
    void setUpRequested(const QString &kind);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumns();
    void buildHeader(QVBoxLayout *layout);
    void refresh();
    void refreshHeader();
    void nameParts();

    QString m_teamId;
    QList<BenchRowFacts> m_rows;
    QList<AgentRecipe> m_library;
    BenchGrouping::CompareSort m_sort = BenchGrouping::CompareSort::None;
    std::optional<QString> m_expanded;
    QHash<QString, BenchCompareRow *> m_rowWidgets;
    Columns m_columns;
    QWidget *m_headerDoes = nullptr;
    QWidget *m_headerBestAt = nullptr;
    QWidget *m_headerModel = nullptr;
    QAbstractButton *m_nameSort = nullptr;
    QAbstractButton *m_modelSort = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};
