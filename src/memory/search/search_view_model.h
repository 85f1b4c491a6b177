#pragma once

#include "memory/search/search_model.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;
class APIError;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// One search hit, made from one object of the query endpoint's answer.
struct SearchResultItem
{
    QString id;
    QString workspaceId;
    QString title; // "Untitled" without one
    QString type; // "note" without one
    // From the "metadata_json" text; none without one (the person's own, as every memory
    // screen reads an object that names no source, unless the program keeps its kind).
    std::optional<QString> source;
    QString updatedLabel; // "5 minutes ago", "—" for a date that does not read, empty without

    // The type's label, with " · " and the update label when there is one.
    QString typeLine() const;
    // None for anything but an object with a non-empty string "id".
    static std::optional<SearchResultItem>
    fromJson(const QJsonValue &value, const QString &workspaceId, const QDateTime &now);
    bool operator==(const SearchResultItem &) const = default;
};

// What the search reads of the query endpoint's answer: its objects (required).
struct SearchQueryResult
{
    QJsonArray objects;
    static std::optional<SearchQueryResult> fromJson(const QJsonValue &value);
};

// One choice of a search filter; an empty value is the filter off.
struct SearchFilterOption
{
    QString value;
    QString label;

    QString identity() const { return value.isEmpty() ? QStringLiteral("all") : value; }
    static const QList<SearchFilterOption> &sourceOptions();
    static const QList<SearchFilterOption> &typeOptions();
    bool operator==(const SearchFilterOption &) const = default;
};

// The workspace search's model: the text and two filters become one read-only query, posted
// after a pause in typing (or at once), whose objects become the hits. Keeps the recent queries
// of this workspace, the keyboard selection and the phase. Only the newest search writes
// (`requestToken`); a pause is waited on the injected sleeper. Main thread.
class SearchViewModel final
    : public QObject
    , public SearchModeling
{
    Q_OBJECT
public:
    static constexpr int limit = 50;
    static constexpr int recentLimit = 6;

    struct Phase
    {
        enum class Case { Idle, Loading, Loaded, Empty, Failed };
        Case kind = Case::Idle;
        QString message; // for Failed
        static Phase failed(QString text) { return {Case::Failed, std::move(text)}; }
        bool operator==(const Phase &) const = default;
    };

    SearchViewModel(APIClient &api, TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                    TallowinKit::Milliseconds debounce, QObject *parent = nullptr);
    ~SearchViewModel() override;

    // The read-only query of a title text, an object type and a source (each left out when
    // blank after trimming), returning at most `limit` objects (1 to 100).
    static QString buildQuery(const std::optional<QString> &text,
                              const std::optional<QString> &type,
                              const std::optional<QString> &source, int limit);
    // The failed phase's text of an error; none where the search ends quietly.
    static std::optional<QString> failureText(const APIError &error);
    static const QStringList &suggestedQueries();

    QString query() const override { return m_query; }
    void setQuery(const QString &query) override;
    const QString &sourceFilter() const { return m_sourceFilter; }
    void setSourceFilter(const QString &value);
    const QString &typeFilter() const { return m_typeFilter; }
    void setTypeFilter(const QString &value);
    const QList<SearchResultItem> &results() const { return m_results; }
    const Phase &phase() const { return m_phase; }
    bool limitReached() const { return m_limitReached; }
    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index);
    const QStringList &recentQueries() const { return m_recentQueries; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    int requestToken() const { return m_requestToken; }
    APIClient &api() const { return m_api; }
    TallowinKit::Milliseconds debounce() const { return m_debounce; }

    void setWorkspace(const QString &workspaceId) override;
    // A search after the pause, or back to idle with nothing to search for.
    void scheduleSearch();
    void searchNow() override;
    void moveSelection(int step);
    std::optional<SearchResultItem> selectedItem() const;

Q_SIGNALS:
    void queryChanged();
    void filtersChanged();
    void resultsChanged();
    void phaseChanged();
    void activeIndexChanged();
    void recentQueriesChanged();

private:
    QCoro::Task<> debounced(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> performSearch();
    void rememberQuery(const QString &text);
    void cancelDebounce();
    void setPhase(const Phase &phase);
    void setResults(QList<SearchResultItem> results, bool limitReached);

    APIClient &m_api;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    const TallowinKit::Milliseconds m_debounce;
    QString m_query;
    QString m_sourceFilter;
    QString m_typeFilter;
    QList<SearchResultItem> m_results;
    Phase m_phase;
    bool m_limitReached = false;
    int m_activeIndex = -1;
    QStringList m_recentQueries;
    std::optional<QString> m_workspaceId;
    int m_requestToken = 0;
    TallowinKit::CancellationToken m_debounceCancellation;
};
