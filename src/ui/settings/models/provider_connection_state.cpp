/*
 * Turns a connection state into what a card draws: pill, detail line, tone and symbol. A state is
 * a kind plus one text and one count, and the meaning of the text depends on the kind. The texts
 * and colours are derived on each call and never stored, so two states with the same fields look
 * the same. probeConnection() produces the online, failed and offline states from a real provider.
 */
#include "ui/settings/models/provider_connection_state.h"

#include "agents/providers/inference_provider.h"

#include <QCoroTask>

ProviderConnectionState ProviderConnectionState::online(QString version, int modelCount)
{
    ProviderConnectionState state(Kind::Online);
    state.m_text = std::move(version);
    state.m_modelCount = modelCount;
    return state;
}

ProviderConnectionState ProviderConnectionState::failed(QString message)
{
    ProviderConnectionState state(Kind::Failed);
    state.m_text = std::move(message);
    return state;
}

// No error and an error with empty text both end as an empty m_text, which detail() and
// detailTone() read as a plainly saved key.
ProviderConnectionState ProviderConnectionState::keySaved(std::optional<QString> removalError)
{
    ProviderConnectionState state(Kind::KeySaved);
    state.m_text = removalError.value_or(QString());
    return state;
}

QString ProviderConnectionState::pillLabel() const
{
    switch (m_kind) {
    case Kind::Online:
        return QStringLiteral("Connected");
    case Kind::Failed:
    case Kind::Offline:
        return QStringLiteral("Unavailable");
    case Kind::Idle:
        return QStringLiteral("Ready to test");
    case Kind::Checking:
        return QStringLiteral("Checking");
    case Kind::SetupRequired:
        return QStringLiteral("Key required");
    case Kind::KeySaved:
        break;
    }
    // Serves KeySaved, and would also serve a kind added without its own case.
    return QStringLiteral("Key saved");
}

// A saved key stays Success even when its removal was refused; only the detail line turns to a
// warning then.
TWStatus ProviderConnectionState::pillStatus() const
{
    switch (m_kind) {
    case Kind::Online:
    case Kind::KeySaved:
        return TWStatus::Success;
    case Kind::Failed:
    case Kind::Offline:
        return TWStatus::Warning;
    case Kind::Checking:
        return TWStatus::Info;
    case Kind::Idle:
    case Kind::SetupRequired:
        break;
    }
    return TWStatus::Neutral;
}

std::optional<QString> ProviderConnectionState::detail() const
{
    switch (m_kind) {
    case Kind::Online:
        // One model gives "1 model available"; 0 and 2 give "0 models available" and "2 models
        // available".
        return QStringLiteral("Version %1 \u00B7 %2 %3 available")
            .arg(m_text)
            .arg(m_modelCount)
            .arg(m_modelCount == 1 ? QStringLiteral("model") : QStringLiteral("models"));
    case Kind::Failed:
        return m_text;
    case Kind::Offline:
        return QStringLiteral("Couldn't reach the provider. Check the key and your connection, "
                              "then test again.");
    case Kind::SetupRequired:
        return QStringLiteral("Add an API key to use this provider. It's stored in the keyring "
                              "on this computer.");
    case Kind::KeySaved:
        if (!m_text.isEmpty())
            return m_text;
        return QStringLiteral("Key stored in the keyring on this computer. Test the connection "
                              "to confirm it works.");
    case Kind::Idle:
    case Kind::Checking:
        break;
    }
    // Idle and Checking have nothing to add to their pill.
    return std::nullopt;
}

ProviderConnectionState::Tone ProviderConnectionState::detailTone() const
{
    if (m_kind == Kind::Online)
        return Tone::Success;
    // Text on a saved key means a refused removal, so it is toned like a failure; without text the
    // same kind is Secondary.
    if (m_kind == Kind::Failed || m_kind == Kind::Offline
        || (m_kind == Kind::KeySaved && !m_text.isEmpty()))
        return Tone::Warning;
    return Tone::Secondary;
}

// Derived from the tone, so symbol and colour cannot disagree. It also answers for kinds without a
// detail line, so ask detail() first.
QString ProviderConnectionState::detailSymbol() const
{
    switch (detailTone()) {
    case Tone::Success:
        return QStringLiteral("checkmark.circle.fill");
    case Tone::Warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Tone::Secondary:
        break;
    }
    return QStringLiteral("info.circle");
}

// The shared pointer is taken by value, so the coroutine keeps the provider alive across both
// waits.
QCoro::Task<ProviderConnectionState> probeConnection(std::shared_ptr<InferenceProvider> provider)
{
    const ProbeResult probe = co_await provider->probe();
    // Failed and offline return before the listing, so an unreachable provider is not asked a
    // second time.
    if (probe.kind == ProbeResult::Kind::Failed)
        co_return ProviderConnectionState::failed(probe.text);
    if (probe.kind == ProbeResult::Kind::Offline)
        co_return ProviderConnectionState::offline();
    const InferenceResult<QList<InferenceModel>> models = co_await provider->listModels();
    // The probe alone decides that the provider is online. A listing that fails afterwards still
    // gives a connected state, with 0 models.
    co_return ProviderConnectionState::online(probe.text,
                                              models.ok() ? int(models.value().size()) : 0);
}
