#pragma once

#include <QString>

#include <utility>
#include <variant>

class APIError;

// The failures a collections panel can show, each with its heading and sentence. Every failure
// that reaches a collections screen or the create sheet passes through fromError once, so one
// failure reads the same everywhere.
class CollectionsLoadError
{
public:
    enum class Case { Generic, Offline, Permission, Deleted, SyncConflict };

    static CollectionsLoadError generic(QString message)
    {
        return {Case::Generic, std::move(message)};
    }
    static CollectionsLoadError offline() { return {Case::Offline, {}}; }
    static CollectionsLoadError permission() { return {Case::Permission, {}}; }
    static CollectionsLoadError deleted() { return {Case::Deleted, {}}; }
    static CollectionsLoadError syncConflict() { return {Case::SyncConflict, {}}; }
    // Total: every client error has a case; a server code of exactly "stale" or "conflict" is
    // an out-of-date write.
    static CollectionsLoadError fromError(const APIError &error);

    Case kind() const { return m_case; }
    QString title() const;
    QString message() const;

    // Equal by case, and for `generic` by message.
    bool operator==(const CollectionsLoadError &) const = default;

private:
    CollectionsLoadError(Case kind, QString message)
        : m_case(kind)
        , m_message(std::move(message))
    { }
    Case m_case;
    QString m_message; // `generic` only
};

// The load state of one collections panel: nothing asked yet, a load with nothing to show yet,
// the last answer, or the last failure.
template<typename T> class Loadable
{
public:
    enum class Case { Idle, Loading, Loaded, Failed };

    Loadable() = default; // idle
    static Loadable idle() { return {}; }
    static Loadable loading() { return Loadable(Marker {}); }
    static Loadable loaded(T value) { return Loadable(std::move(value)); }
    static Loadable failed(CollectionsLoadError error) { return Loadable(std::move(error)); }

    Case kind() const { return Case(m_state.index()); }
    bool isLoaded() const { return kind() == Case::Loaded; }
    // Meaningful for `loaded` only.
    const T &value() const { return std::get<T>(m_state); }
    // Meaningful for `failed` only.
    const CollectionsLoadError &error() const { return std::get<CollectionsLoadError>(m_state); }
    // The value when loaded.
    const T *ifLoaded() const { return std::get_if<T>(&m_state); }

    bool operator==(const Loadable &) const = default;

private:
    struct Idle
    {
        bool operator==(const Idle &) const = default;
    };
    struct Marker
    {
        bool operator==(const Marker &) const = default;
    };
    explicit Loadable(Marker marker)
        : m_state(marker)
    { }
    explicit Loadable(T value)
        : m_state(std::in_place_index<2>, std::move(value))
    { }
    explicit Loadable(CollectionsLoadError error)
        : m_state(std::move(error))
    { }
    std::variant<Idle, Marker, T, CollectionsLoadError> m_state;
};
