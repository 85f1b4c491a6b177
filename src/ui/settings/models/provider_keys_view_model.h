#pragma once

#include "ui/settings/models/provider_connection_state.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class AppPreferences;
class InferenceProviderFactory;
class ProviderKeyStoring;

// The keyed provider cards' state: the keys typed but not saved, the last outcome of a save,
// removal or test per provider, and whether the keyring holds a key. A card asks for its state
// on every draw and a keyring read can wait on the Secret Service, so key presence comes from
// a cache read off the main thread (at the first ask, and again after every save and removal).
// Nothing of it is written to disk. Main thread.
class ProviderKeysViewModel final : public QObject
{
    Q_OBJECT
public:
    ProviderKeysViewModel(std::shared_ptr<ProviderKeyStoring> store,
                          const InferenceProviderFactory &factory,
                          const AppPreferences &preferences, QObject *parent = nullptr);
    ~ProviderKeysViewModel() override;

    // The text typed into the provider's key field; "" when none.
    QString draft(const QString &providerId) const;
    void setDraft(const QString &providerId, const QString &text);

    // The last outcome, or what the keyring holds: key saved or key required.
    ProviderConnectionState state(const QString &providerId) const;
    // Whether the keyring holds a non-empty key, as last read; false until the first read ends.
    bool isSaved(const QString &providerId) const;
    bool isBusy(const QString &providerId) const;
    // Save needs typed text beyond blanks; a test needs a stored key or typed text.
    bool canSave(const QString &providerId) const;
    bool canTest(const QString &providerId) const;

    // Stores the typed text, trimmed; nothing for blank text. Success empties the field; a
    // failure keeps it and shows the keyring's text.
    void save(const QString &providerId);
    // Removes the stored key. A refused removal keeps "Key saved" with the keyring's text and
    // the typed text, since the key stays stored and in use.
    void remove(const QString &providerId);
    // Tests the stored key, else the typed text (left unsaved): checking, then online, failed
    // or offline; key required when there is neither.
    void test(const QString &providerId);

Q_SIGNALS:
    // The provider's draft, state or key presence changed.
    void changed(const QString &providerId);

private:
    QCoro::Task<> doTest(QString providerId);
    void setLiveState(const QString &providerId, ProviderConnectionState state);
    void refreshPresence(const QString &providerId) const;

    const std::shared_ptr<ProviderKeyStoring> m_store;
    const InferenceProviderFactory &m_factory;
    const AppPreferences &m_preferences;
    QHash<QString, QString> m_drafts;
    QHash<QString, ProviderConnectionState> m_liveStates;
    // The cache of key presence; asked for lazily from const readers.
    mutable QHash<QString, bool> m_saved;
    mutable QHash<QString, quint64> m_reads;
    mutable quint64 m_generation = 0;
};
