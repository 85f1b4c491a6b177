#pragma once

#include "agents/providers/provider_registry.h"
#include "ui/settings/models/provider_connection_state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class EmbeddedModelManager;
class EmbeddedModelsViewModel;
class InferenceProviderFactory;
class ProviderKeysViewModel;
class ProviderKeyStoring;
class QLabel;
class QLineEdit;
class QPushButton;
class TWStatusPill;
class TWSymbolView;
class TWText;

// One provider's card: its icon, name and kind pill, its connection pill, the endpoint field
// (the two Ollama cards), the local runtime's test button, the API key block (keyed cards) and
// the state's detail line.
class ProviderSettingsCard final : public QWidget
{
    Q_OBJECT
public:
    struct Parts
    {
        ProviderDescriptor descriptor;
        QString subtitle;
        // The endpoint preference's reading and writing; the Ollama cards only.
        std::optional<std::pair<std::function<QString()>, std::function<void(const QString &)>>>
            endpoint;
        // The local runtime's "Test connection".
        std::optional<std::function<void()>> action;
        bool hasCredential = false;
    };

    explicit ProviderSettingsCard(Parts parts, QWidget *parent = nullptr);

    const QString &providerId() const { return m_id; }
    // What the card shows now: the state, and for a keyed card its key block.
    void show(const ProviderConnectionState &state);
    void showCredential(const QString &draft, bool saved, bool canSave, bool canTest, bool busy);

    QLineEdit *endpointField() const { return m_endpoint; }
    QPushButton *actionButton() const { return m_action; }
    QLineEdit *keyField() const { return m_key; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *removeButton() const { return m_remove; }
    TWStatusPill *pill() const { return m_pill; }
    TWText *detail() const { return m_detailText; }

Q_SIGNALS:
    void draftEdited(const QString &text);
    void saveClicked();
    void removeClicked();
    void testClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    TWStatusPill *m_pill = nullptr;
    QLineEdit *m_endpoint = nullptr;
    QPushButton *m_action = nullptr;
    QLineEdit *m_key = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_remove = nullptr;
    QWidget *m_detail = nullptr;
    TWSymbolView *m_detailSymbol = nullptr;
    TWText *m_detailText = nullptr;
};

// The on-device provider's card in its unavailable form: the in-app runtime does not run on
// this platform.
class EmbeddedProviderCard final : public QWidget
{
    Q_OBJECT
public:
    EmbeddedProviderCard(const ProviderDescriptor &descriptor, EmbeddedModelManager &models,
                         QWidget *parent = nullptr);
    ~EmbeddedProviderCard() override;

    EmbeddedModelsViewModel &model() { return *m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<EmbeddedModelsViewModel> m_model;
};

// The Models pane: a card per provider of the registry, in registry order; keys in the keyring,
// endpoints in the preferences, each connection testable.
class AIProvidersSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        AppPreferences &preferences;
        std::shared_ptr<ProviderKeyStoring> keys;
        const InferenceProviderFactory &factory;
        EmbeddedModelManager &models;
    };

    explicit AIProvidersSettingsView(Services services, QWidget *parent = nullptr);
    ~AIProvidersSettingsView() override;

    ProviderSettingsCard *card(const QString &providerId) const;
    ProviderKeysViewModel &keys() { return *m_keys; }
    const ProviderConnectionState &ollamaState() const { return m_ollamaState; }

private:
    QCoro::Task<> testOllama();
    void refresh(const QString &providerId);

    Services m_services;
    std::unique_ptr<ProviderKeysViewModel> m_keys;
    ProviderConnectionState m_ollamaState = ProviderConnectionState::idle();
    QList<ProviderSettingsCard *> m_cards;
};
