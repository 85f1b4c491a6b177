/*
 * Keeps, per provider, the typed draft, whether a key is stored, and the outcome of the last
 * action, and combines them into the state a card shows. Saving and removing call the store
 * directly, while key and presence reads run on the global thread pool. The outcome of an action
 * takes precedence over the state derived from presence. Presence reads are numbered, so only the
 * latest one started for a provider may update the cache.
 */
#include "ui/settings/models/provider_keys_view_model.h"

#include "agents/providers/inference_provider.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/pool_work.h"
#include "foundation/settings/app_preferences.h"

#include <QPointer>

namespace {

const QString cannotRun = QStringLiteral("This provider can't run with the current settings.");
const QString couldNotSave = QStringLiteral("Could not save the key.");

// Keeps a failed state from showing a blank line when the error has no description.
QString errorText(const BrokerError &error)
{
    const QString text = error.description();
    return text.isEmpty() ? couldNotSave : text;
}

} // namespace

ProviderKeysViewModel::ProviderKeysViewModel(std::shared_ptr<ProviderKeyStoring> store,
                                             const InferenceProviderFactory &factory,
                                             const AppPreferences &preferences, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_factory(factory)
    , m_preferences(preferences)
{ }

ProviderKeysViewModel::~ProviderKeysViewModel() = default;

QString ProviderKeysViewModel::draft(const QString &providerId) const
{
    return m_drafts.value(providerId);
}

void ProviderKeysViewModel::setDraft(const QString &providerId, const QString &text)
{
    // Setting the same text emits nothing, so a field that writes its text back on changed() does
    // not loop.
    if (m_drafts.value(providerId) == text)
        return;
    m_drafts.insert(providerId, text);
    Q_EMIT changed(providerId);
}

// Without a live state the answer rests on the cached presence, so a provider reads as needing a
// key until its first presence read lands.
ProviderConnectionState ProviderKeysViewModel::state(const QString &providerId) const
{
    const auto live = m_liveStates.constFind(providerId);
    if (live != m_liveStates.constEnd())
        return live.value();
    return isSaved(providerId) ? ProviderConnectionState::keySaved()
                               : ProviderConnectionState::setupRequired();
}

// More than a lookup: the first question about a provider starts a read and answers false for now.
// While that read is pending, further calls start no other; changed() tells when the answer is in.
bool ProviderKeysViewModel::isSaved(const QString &providerId) const
{
    const auto found = m_saved.constFind(providerId);
    if (found != m_saved.constEnd())
        return found.value();
    if (!m_reads.contains(providerId))
        refreshPresence(providerId);
    return false;
}

bool ProviderKeysViewModel::isBusy(const QString &providerId) const
{
    return state(providerId).kind() == ProviderConnectionState::Kind::Checking;
}

bool ProviderKeysViewModel::canSave(const QString &providerId) const
{
    return !draft(providerId).trimmed().isEmpty();
}

// Needs a stored key or a typed one: with nothing stored, a draft of only spaces trims to nothing
// and gives false, while " abc " gives true.
bool ProviderKeysViewModel::canTest(const QString &providerId) const
{
    return !isBusy(providerId) && (isSaved(providerId) || canSave(providerId));
}

void ProviderKeysViewModel::save(const QString &providerId)
{
    const QString key = draft(providerId).trimmed();
    if (key.isEmpty())
        return;
    // The store returns an error only on failure. The draft is then left alone, so the person can
    // try again without retyping.
    if (const std::optional<BrokerError> error = m_store->setKey(key, providerId)) {
        setLiveState(providerId, ProviderConnectionState::failed(errorText(*error)));
    } else {
        m_drafts.insert(providerId, QString());
        m_saved.insert(providerId, true);
        setLiveState(providerId, ProviderConnectionState::keySaved());
    }
    // Also overtakes a read begun before the save. If read 4 is still running, this starts read 5,
    // and the older answer is dropped when it lands.
    refreshPresence(providerId);
}

void ProviderKeysViewModel::remove(const QString &providerId)
{
    if (const std::optional<BrokerError> error = m_store->removeKey(providerId)) {
        // The key is still there, so the state stays KeySaved and carries the reason; draft and
        // cached presence are unchanged.
        setLiveState(providerId, ProviderConnectionState::keySaved(errorText(*error)));
    } else {
        m_drafts.insert(providerId, QString());
        m_saved.insert(providerId, false);
        setLiveState(providerId, ProviderConnectionState::setupRequired());
    }
    refreshPresence(providerId);
}

void ProviderKeysViewModel::test(const QString &providerId)
{
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // the live state.
    doTest(providerId);
}

QCoro::Task<> ProviderKeysViewModel::doTest(QString providerId)
{
    QPointer<ProviderKeysViewModel> self = this;
    // The pool work holds the store and the id, not the model, so it can finish after the model is
    // gone.
    const std::shared_ptr<ProviderKeyStoring> store = m_store;
    std::function<std::optional<QString>()> read
        = [store, providerId] { return store->key(providerId); };
    std::optional<QString> key = co_await runOnPool(*QThreadPool::globalInstance(), read);
    if (!self)
        co_return;
    // A stored key wins over the typed text, which a test never saves.
    if (!key)
        key = draft(providerId).trimmed();
    if (key->isEmpty()) {
        setLiveState(providerId, ProviderConnectionState::setupRequired());
        co_return;
    }
    // From here isBusy() is true and canTest() false, until one of the outcomes below replaces
    // this state.
    setLiveState(providerId, ProviderConnectionState::checking());
    std::optional<QString> baseURL;
    // Only this provider gets a base URL from the preferences; the others pass none to the
    // factory.
    if (providerId == InferenceProviders::ollamaCloudId)
        baseURL = m_preferences.ollamaCloudBaseURL();
    std::shared_ptr<InferenceProvider> provider = m_factory.make(providerId, key, baseURL);
    if (!provider) {
        setLiveState(providerId, ProviderConnectionState::failed(cannotRun));
        co_return;
    }
    const ProviderConnectionState outcome = co_await probeConnection(std::move(provider));
    // Checked again, as the model may have gone away during the probe.
    if (self)
        setLiveState(providerId, outcome);
}

// Emits even for an equal state, since save() and remove() rely on this one signal to announce the
// draft and presence they changed just before.
void ProviderKeysViewModel::setLiveState(const QString &providerId, ProviderConnectionState state)
{
    m_liveStates.insert(providerId, std::move(state));
    Q_EMIT changed(providerId);
}

void ProviderKeysViewModel::refreshPresence(const QString &providerId) const
{
    // One counter serves every provider, while m_reads remembers the latest number for each, so
    // reads of different providers do not cancel each other.
    const quint64 read = ++m_generation;
    m_reads.insert(providerId, read);
    // Started from the const readers too: the cache is not the model's observable state.
    auto *self = const_cast<ProviderKeysViewModel *>(this);
    const std::shared_ptr<ProviderKeyStoring> store = m_store;
    std::function<bool()> work = [store, providerId] { return store->hasKey(providerId); };
    // The model is the context, so the callback is not run once the model is destroyed.
    QCoro::connect(runOnPool(*QThreadPool::globalInstance(), std::move(work)), self,
                   [self, providerId, read](bool saved) {
                       // A read overtaken by a later one changes nothing.
                       if (self->m_reads.value(providerId) != read)
                           return;
                       // Clears the pending mark, so a read that has landed no longer counts as
                       // running.
                       self->m_reads.remove(providerId);
                       const auto known = self->m_saved.constFind(providerId);
                       // A first answer is stored and announced even when it is false, because the
                       // false given by isSaved() meanwhile was never cached.
                       if (known != self->m_saved.constEnd() && known.value() == saved)
                           return;
                       self->m_saved.insert(providerId, saved);
                       Q_EMIT self->changed(providerId);
                   });
}
