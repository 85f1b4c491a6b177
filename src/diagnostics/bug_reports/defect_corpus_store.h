#pragma once

#include "api/list_pages.h"
#include "defect_fitness.h"
#include "diagnostics/defect_corpus.h"
#include "memory/memory_records.h"
#include "tallowin_kit/cancellation.h"

#include <QDateTime>
#include <QObject>

namespace TallowinKit {
class Clock;
}

// The workspace's defect corpus: defects, defect claims, reviews, tasks and practices, read in
// five requests at once, turned into fitness cells and the agents' newest practices. A load is
// fresh for five minutes; refreshes while one runs join it; switching workspaces empties the data
// at once and drops whatever the old load still brings. One for the program, main thread.
class DefectCorpusStore final
    : public QObject
    , public DefectCorpus
{
    Q_OBJECT
public:
    static constexpr int pageLimit = 250;
    static constexpr std::chrono::seconds freshFor {300};

    explicit DefectCorpusStore(const TallowinKit::Clock &clock, QObject *parent = nullptr);

    // Returns once the corpus of `workspaceId` is fresh or the load it started or joined ended.
    QCoro::Task<> load(APIClient &api, QString workspaceId, bool force) override;
    QHash<QString, Cell> cells(const QString &agentId) const override;
    QList<PracticeSummary> practices(const QString &agentId) const override;

    QList<Cell> allCells() const override { return m_cells.values(); }
    bool loading() const { return m_loading; }
    std::optional<QString> loadedWorkspace() const { return m_loadedWorkspace; }

    // The workspace's objects of one type (cards too when `includeTasks`), as the corpus reads
    // them: at most `pageLimit`, in pages that go on from the last id the server sent.
    static CursorList objectsList(const QString &workspaceId, const QString &type,
                                  bool includeTasks, TallowinKit::CancellationToken cancellation);
    // The corpus's reading of memory objects.
    static std::optional<QString> contentString(const QString &key, const MemoryObjectDTO &object);
    static DefectFitness::DefectRow defectRow(const MemoryObjectDTO &object);
    static DefectFitness::PracticeRow practiceRow(const MemoryObjectDTO &object);
    static DefectFitness::TaskRow taskRow(const MemoryObjectDTO &object);
    static QSet<QString> reviewedTaskIds(const QList<MemoryObjectDTO> &reviews);
    static QHash<QString, QList<PracticeSummary>>
    buildRecentPractices(const QList<MemoryObjectDTO> &practices);

Q_SIGNALS:
    // Cells, practices or the loading flag changed.
    void changed();
    // The load with this number ended, however it ended.
    void loadEnded(quint64 load);

private:
    QCoro::Task<> runLoad(APIClient *api, QString workspaceId, quint64 load, quint64 generation,
                          TallowinKit::CancellationToken cancellation);

    const TallowinKit::Clock &m_clock;
    QHash<DefectFitness::Key, Cell> m_cells;
    bool m_loading = false;
    QHash<QString, QList<PracticeSummary>> m_recentPractices;
    std::optional<QString> m_loadedWorkspace;
    std::optional<QDateTime> m_loadedAt;
    // The load callers join, and how to stop it.
    std::optional<quint64> m_runningLoad;
    TallowinKit::CancellationToken m_cancellation;
    quint64 m_nextLoad = 1;
    // Moves on with every change of workspace; a load taken under an older one publishes nothing.
    quint64 m_generation = 0;
};
