#pragma once

#include "ui/kit/status_views.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class InferenceProvider;

// What a provider card shows of its connection: a pill, and a detail line for some states.
class ProviderConnectionState
{
public:
    enum class Kind { Online, Failed, Idle, Checking, Offline, SetupRequired, KeySaved };
    // How a detail line is drawn: its symbol and colour.
    enum class Tone { Success, Warning, Secondary };

    static ProviderConnectionState online(QString version, int modelCount);
    static ProviderConnectionState failed(QString message);
    static ProviderConnectionState idle() { return ProviderConnectionState(Kind::Idle); }
    static ProviderConnectionState checking() { return ProviderConnectionState(Kind::Checking); }
    static ProviderConnectionState offline() { return ProviderConnectionState(Kind::Offline); }
    static ProviderConnectionState setupRequired()
    {
        return ProviderConnectionState(Kind::SetupRequired);
    }
    // A stored key; with the keyring's text when removing it was refused, so the card tells the
    // key is still stored and in use.
    static ProviderConnectionState keySaved(std::optional<QString> removalError = std::nullopt);

    Kind kind() const { return m_kind; }
    QString pillLabel() const;
    TWStatus pillStatus() const;
    std::optional<QString> detail() const;
    Tone detailTone() const;
    // "checkmark.circle.fill", "exclamationmark.triangle.fill" or "info.circle".
    QString detailSymbol() const;

    bool operator==(const ProviderConnectionState &) const = default;

private:
    explicit ProviderConnectionState(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    QString m_text; // the version, the failure or the refused removal's text
    int m_modelCount = 0;
};

// Probes a built provider and, when it answers, counts its models: online (a failed listing
// counts 0), failed with the provider's own message, or offline.
QCoro::Task<ProviderConnectionState> probeConnection(std::shared_ptr<InferenceProvider> provider);
