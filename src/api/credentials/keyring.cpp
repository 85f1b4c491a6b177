/*
 * Carries out each keyring operation as one blocking exchange with the Secret Service. An
 * operation first creates a ServiceDeadline, then connects, then searches or opens the default
 * collection, and finally reads, writes or deletes, passing the same cancellable to each call that
 * waits for the service. Failures arrive as GError values, and the methods that return a status
 * reduce them to a KeyringStatus number. No method changes the Keyring, so calls share only its
 * immutable settings and schema.
 */
#include "keyring.h"

#include "credentials_logging.h"
#include "keyring_errors.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

// Releases an error received through a GError ** argument. The unique_ptr skips the deleter for
// null, so the usual case of no error needs no check here.
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Gives up one reference, not necessarily the object: the SecretService proxy is shared within the
// process and may have other holders.
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;

// Drops the reference held on each item as well as the list nodes. GLib represents an empty list
// as null, so an empty ItemListPtr means no items.
struct ItemListFree
{
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// The attribute table of a search or a new item. GLib keeps pointers, so the table owns copies.
HashTablePtr attributesFor(const QString &service, const std::optional<QString> &account)
{
    // Both destroy functions are g_free, so each key and value put in must be a g_strdup copy; a
    // string literal or a QByteArray buffer would be freed wrongly.
    HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    // Without an account the table holds the service alone, and a search with it matches the items
    // of every account of that service.
    if (account)
        g_hash_table_insert(table.get(), g_strdup("account"),
                            g_strdup(account->toUtf8().constData()));
    return table;
}

// Maps and logs a failure in one step. The error must not be null, because its message is read;
// callers test it first. The log line carries the operation, status and message, not the item's
// data.
qint32 statusFor(const ErrorPtr &error, const char *operation)
{
    const qint32 status = keyringStatusForError(error.get());
    qCWarning(lcCredentials) << "[keyring]" << operation << "failed with" << status << ":"
                             << error->message;
    return status;
}

// The cancellable every call of one operation takes: cancelled when the operation has waited
// `bound` for the Secret Service (a service the bus tries to start but that never answers).
class ServiceDeadline
{
public:
    // Starts one watchdog thread per operation. The bound covers the whole operation, not each
    // call: with 5000 ms, a search that takes 4000 ms leaves 1000 ms for the steps after it. The
    // thread captures the raw pointer, which stays valid because the destructor joins the thread
    // before the cancellable is released.
    explicit ServiceDeadline(std::chrono::milliseconds bound)
        : m_cancellable(g_cancellable_new())
        , m_watchdog([cancellable = m_cancellable.get(), bound](const std::stop_token &stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            // The mutex guards no data; the condition variable needs a lock to wait on. The
            // predicate stays false, so spurious wake-ups continue the wait and only the time-out
            // or a stop request ends it. Both make wait_for return false, hence the extra
            // stop_requested test, which keeps a finished operation from being cancelled and
            // logged as late.
            std::unique_lock lock(mutex);
            // Wakes early only when the operation is over.
            if (!wake.wait_for(lock, stop, bound, [] { return false; }) && !stop.stop_requested()) {
                qCWarning(lcCredentials) << "[keyring] the Secret Service did not answer within"
                                         << bound.count() << "ms";
                // The pending GIO call then returns a G_IO_ERROR, which keyringStatusForError maps
                // to notAvailable.
                g_cancellable_cancel(cancellable);
            }
        })
    { }

    GCancellable *cancellable() const { return m_cancellable.get(); }

private:
    std::unique_ptr<GCancellable, ObjectUnref> m_cancellable;
    std::jthread m_watchdog; // stopped and joined first, while the cancellable is alive
};

// The shared connection to the Secret Service, or a status saying why there is none.
ServicePtr connect(const ServiceDeadline &deadline, qint32 *status)
{
    GError *raw = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &raw));
    ErrorPtr error(raw);
    // The status is written only on failure, so callers initialise it to success beforehand.
    if (!service)
        *status = error ? statusFor(error, "connect") : KeyringStatus::notAvailable;
    return service;
}

// The outcome of a search. A status of success guarantees a non-empty list, which is why callers
// read items->data without a further check.
struct Search
{
    qint32 status = KeyringStatus::success;
    ServicePtr service;
    ItemListPtr items;
};

Search searchItems(const ServiceDeadline &deadline, SecretSchema *schema,
                   const QString &serviceName, const std::optional<QString> &account, int flags)
{
    Search result;
    result.service = connect(deadline, &result.status);
    if (!result.service)
        return result;
    // The schema passed to the search also takes part in the match, so items of another schema
    // name are not found even when service and account agree.
    const HashTablePtr attributes = attributesFor(serviceName, account);
    GError *raw = nullptr;
    result.items.reset(secret_service_search_sync(result.service.get(), schema, attributes.get(),
                                                  SecretSearchFlags(flags), deadline.cancellable(),
                                                  &raw));
    ErrorPtr error(raw);
    // The error is tested before the list, because a failed search has no items either and would
    // otherwise be reported as itemNotFound. That would lead an update-then-add caller to add a
    // second item.
    if (error)
        result.status = statusFor(error, "search");
    else if (!result.items)
        result.status = KeyringStatus::itemNotFound;
    return result;
}

// Deletes one by one and stops at the first failure. Items deleted before it stay deleted, so a
// failed status can mean that part of the work is done. Expects a search that succeeded.
qint32 deleteItems(const ServiceDeadline &deadline, const Search &found)
{
    for (GList *node = found.items.get(); node; node = node->next) {
        GError *raw = nullptr;
        secret_item_delete_sync(SECRET_ITEM(node->data), deadline.cancellable(), &raw);
        ErrorPtr error(raw);
        if (error)
            return statusFor(error, "delete");
    }
    return KeyringStatus::success;
}

} // namespace

qint32 keyringStatusForError(const GError *error)
{
    if (!error)
        return KeyringStatus::success;
    // Error codes are only unique within their domain, so the domain is compared before the code
    // is interpreted.
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return KeyringStatus::locked;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return KeyringStatus::itemNotFound;
        default:
            return KeyringStatus::internalError;
        }
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        // These codes all mean that no working service was reached: its name has no owner, it
        // could not be started, or the connection or reply was lost. Other D-Bus errors came from
        // an exchange that did take place and count as internal errors.
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return KeyringStatus::notAvailable;
        default:
            return KeyringStatus::internalError;
        }
    }
    // GIO errors come from reaching the session bus itself.
    if (error->domain == G_IO_ERROR)
        return KeyringStatus::notAvailable;
    return KeyringStatus::internalError;
}

// Owns the libsecret schema; items are tagged with its name.
struct Keyring::Schema
{
    // The attribute names must match the keys written by attributesFor. The variable argument list
    // ends at the null pointer, which must stay last.
    explicit Schema(const QString &name)
        : schema(secret_schema_new(name.toUtf8().constData(), SECRET_SCHEMA_NONE, "service",
                                   SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                   SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr))
    { }
    ~Schema() { secret_schema_unref(schema); }
    // A copy would hold the same pointer without a reference of its own, and the schema would be
    // released twice.
    Schema(const Schema &) = delete;
    Schema &operator=(const Schema &) = delete;

    SecretSchema *schema;
};

Keyring::Keyring()
    : Keyring(defaultSchemaName)
{ }

// Copies of a Keyring share one schema through the shared_ptr, and it is released with the last of
// them.
Keyring::Keyring(const QString &schemaName, std::chrono::milliseconds serviceWait)
    : m_schemaName(schemaName)
    , m_serviceWait(serviceWait)
    , m_schema(std::make_shared<const Schema>(schemaName))
{ }

KeyringLookup Keyring::find(const QString &service, const QString &account) const
{
    // No SECRET_SEARCH_UNLOCK: a locked item is reported as locked instead of prompting.
    const ServiceDeadline deadline(m_serviceWait);
    // Without SECRET_SEARCH_ALL the search returns at most one item, so if several match, only one
    // is read.
    const Search found
        = searchItems(deadline, m_schema->schema, service, account, SECRET_SEARCH_LOAD_SECRETS);
    if (found.status != KeyringStatus::success)
        return {found.status, std::nullopt};
    SecretItem *item = SECRET_ITEM(found.items->data);
    // The lock is checked before the secret, since a locked item has no secret loaded and would
    // otherwise look like a failed read.
    if (secret_item_get_locked(item))
        return {KeyringStatus::locked, std::nullopt};
    ValuePtr value(secret_item_get_secret(item));
    if (!value) {
        // The search drops a failure to read the secrets it loads, so the item is read again on
        // its own: a secret the service could not give is a failure, never an item without data.
        GError *raw = nullptr;
        // Runs under the same deadline as the search, so the second attempt cannot extend the
        // total wait.
        secret_item_load_secret_sync(item, deadline.cancellable(), &raw);
        const ErrorPtr error(raw);
        if (error)
            return {statusFor(error, "read the secret"), std::nullopt};
        value.reset(secret_item_get_secret(item));
        if (!value) {
            qCWarning(lcCredentials) << "[keyring] read the secret failed with"
                                     << KeyringStatus::internalError << ": the service gave none";
            return {KeyringStatus::internalError, std::nullopt};
        }
    }
    // The explicit length keeps zero bytes inside the data, and the QByteArray copies it before
    // the value is released. An empty secret gives an empty array, which differs from the absent
    // data of a failure.
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return {KeyringStatus::success, QByteArray(bytes, qsizetype(length))};
}

// Search and write are separate calls, and only the secret is replaced; the item keeps its label
// and attributes. It does not create an item, so a caller that gets itemNotFound follows with add.
qint32 Keyring::update(const QString &service, const QString &account, const QByteArray &data) const
{
    const ServiceDeadline deadline(m_serviceWait);
    const Search found
        = searchItems(deadline, m_schema->schema, service, account, SECRET_SEARCH_NONE);
    if (found.status != KeyringStatus::success)
        return found.status;
    SecretItem *item = SECRET_ITEM(found.items->data);
    if (secret_item_get_locked(item))
        return KeyringStatus::locked;
    ValuePtr value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    GError *raw = nullptr;
    secret_item_set_secret_sync(item, value.get(), deadline.cancellable(), &raw);
    ErrorPtr error(raw);
    return error ? statusFor(error, "update") : KeyringStatus::success;
}

qint32 Keyring::add(const QString &service, const QString &account, const QString &label,
                    const QByteArray &data) const
{
    const ServiceDeadline deadline(m_serviceWait);
    qint32 status = KeyringStatus::success;
    const ServicePtr secretService = connect(deadline, &status);
    if (!secretService)
        return status;
    GError *raw = nullptr;
    const CollectionPtr collection(
        secret_collection_for_alias_sync(secretService.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, deadline.cancellable(), &raw));
    ErrorPtr error(raw);
    if (error)
        return statusFor(error, "open the default collection");
    // No error and no collection means the service answered but has nothing under the default
    // alias, which gets its own status instead of notAvailable.
    if (!collection) {
        qCWarning(lcCredentials) << "[keyring] add failed with"
                                 << KeyringStatus::noDefaultCollection
                                 << ": the Secret Service names no default collection";
        return KeyringStatus::noDefaultCollection;
    }
    if (secret_collection_get_locked(collection.get()))
        return KeyringStatus::locked;
    const HashTablePtr attributes = attributesFor(service, account);
    ValuePtr value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    // SECRET_ITEM_CREATE_NONE does not ask for an existing item with the same attributes to be
    // replaced, so update should be tried first.
    SecretItem *item = secret_item_create_sync(
        collection.get(), m_schema->schema, attributes.get(), label.toUtf8().constData(),
        value.get(), SECRET_ITEM_CREATE_NONE, deadline.cancellable(), &raw);
    // The variable raw can be reused because it is still null here: an error from opening the
    // collection has already returned.
    error.reset(raw);
    if (item)
        g_object_unref(item);
    return error ? statusFor(error, "add") : KeyringStatus::success;
}

qint32 Keyring::remove(const QString &service, const QString &account) const
{
    const ServiceDeadline deadline(m_serviceWait);
    // SECRET_SEARCH_ALL is needed so that duplicates go too; without it only the first match would
    // be deleted and a later find could return another.
    const Search found
        = searchItems(deadline, m_schema->schema, service, account, SECRET_SEARCH_ALL);
    return found.status == KeyringStatus::success ? deleteItems(deadline, found) : found.status;
}

std::optional<QString> Keyring::defaultCollectionLabel() const
{
    const ServiceDeadline deadline(m_serviceWait);
    qint32 status = KeyringStatus::success;
    const ServicePtr secretService = connect(deadline, &status);
    if (!secretService)
        return std::nullopt;
    GError *raw = nullptr;
    const CollectionPtr collection(
        secret_collection_for_alias_sync(secretService.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, deadline.cancellable(), &raw));
    ErrorPtr error(raw);
    if (error || !collection)
        return std::nullopt;
    // The label is a newly allocated string that the caller must release with g_free.
    const std::unique_ptr<gchar, decltype(&g_free)> label(
        secret_collection_get_label(collection.get()), &g_free);
    // A name someone typed: one plain line without controls, and no longer than a name.
    QString text = QString::fromUtf8(label.get());
    // Controls are removed before simplified() runs, so tabs and line breaks vanish rather than
    // turn into spaces: "Lo\ngin" becomes "Login". Trimming then precedes the cut to 64 UTF-16
    // units, so leading blanks do not use up the limit.
    text.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    text = text.simplified().left(64);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

qint32 Keyring::removeAll(const QString &service) const
{
    const ServiceDeadline deadline(m_serviceWait);
    const Search found
        = searchItems(deadline, m_schema->schema, service, std::nullopt, SECRET_SEARCH_ALL);
    return found.status == KeyringStatus::success ? deleteItems(deadline, found) : found.status;
}
