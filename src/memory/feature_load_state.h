#pragma once

#include <QString>

class APIError;

// The load state of a cloud-backed page (the objects browser, the activity feed, the archive,
// the journal): a skeleton before anything loaded, rows from some source, or the reason there
// are none. A plain value; every holder starts at `initialLoading`. The page header's privacy
// signal is the screens' (`privacySignal`).
class FeatureLoadState
{
public:
    enum class Case {
        InitialLoading,
        Loaded,
        Empty,
        OfflineNoCache,
        PermissionDenied,
        ServerError
    };

    // Where loaded rows came from.
    class DataSource
    {
    public:
        enum class Case {
            Cache, // the copy kept on this computer; the label says how fresh
            SessionOnly, // rows loaded earlier in this run, shown after a refresh failed
            Live, // just loaded from the server
        };
        static DataSource cache(const QString &freshnessLabel)
        {
            return {Case::Cache, freshnessLabel};
        }
        static DataSource sessionOnly(const QString &freshnessLabel)
        {
            return {Case::SessionOnly, freshnessLabel};
        }
        static DataSource live() { return {Case::Live, {}}; }

        Case kind() const { return m_case; }
        // Empty for `live`.
        const QString &freshnessLabel() const { return m_label; }
        friend bool operator==(const DataSource &a, const DataSource &b);

    private:
        DataSource(Case kind, QString label)
            : m_case(kind)
            , m_label(std::move(label))
        { }
        Case m_case;
        QString m_label;
    };

    FeatureLoadState() = default; // initialLoading
    static FeatureLoadState initialLoading() { return {}; }
    static FeatureLoadState loaded(const DataSource &source) { return {Case::Loaded, source, {}}; }
    static FeatureLoadState empty() { return {Case::Empty, DataSource::live(), {}}; }
    static FeatureLoadState offlineNoCache()
    {
        return {Case::OfflineNoCache, DataSource::live(), {}};
    }
    static FeatureLoadState permissionDenied()
    {
        return {Case::PermissionDenied, DataSource::live(), {}};
    }
    static FeatureLoadState serverError(const QString &message)
    {
        return {Case::ServerError, DataSource::live(), message};
    }
    // The state a failed load shows: refused access, not found, too many requests, the
    // server's words with " (ref: <request id>)", offline, an unreadable reply; a cancelled
    // load stays loading.
    static FeatureLoadState fromError(const APIError &error);

    Case kind() const { return m_case; }
    // Meaningful for `loaded` only.
    const DataSource &source() const { return m_source; }
    // Meaningful for `serverError` only; shown to the person unchanged.
    const QString &message() const { return m_message; }

    friend bool operator==(const FeatureLoadState &a, const FeatureLoadState &b);

private:
    FeatureLoadState(Case kind, DataSource source, QString message)
        : m_case(kind)
        , m_source(std::move(source))
        , m_message(std::move(message))
    { }
    Case m_case = Case::InitialLoading;
    DataSource m_source = DataSource::live();
    QString m_message;
};
