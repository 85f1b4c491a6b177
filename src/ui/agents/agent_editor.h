#pragma once

#include "agents/adapters/coding_tools.h"
#include "agents/admin/discussion_agent.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class CLICatalogSource;
class CLIInvoke;
class ManageAgentsViewModel;
class ProviderRegistry;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TWLoader;
class TWSectionLabel;
class TWText;

// The window-modal dialog that creates a workspace agent or edits one: name, backend, model,
// reasoning effort and avatar colour. A new agent goes through the manage-agents model; an edit
// is one full update of the agent, then a reload of the list. It accepts when the save
// succeeded and stays open with its values otherwise (the presenting screen shows the model's
// error text). Cancel and Escape reject.
class AgentEditor final : public QDialog
{
    Q_OBJECT
public:
    // What the dialog is for: a new agent, or one listed agent.
    struct Target
    {
        std::optional<DiscussionAgent> agent;
        static Target newAgent() { return {}; }
        static Target edit(DiscussionAgent agent) { return {std::move(agent)}; }
        // "new", or the agent's agent_id.
        QString identity() const;
    };
    struct Backend
    {
        QString id;
        QString label;
        bool operator==(const Backend &) const = default;
    };
    // How the model is asked for under a backend.
    struct ModelSection
    {
        enum class Control { Text, Ollama };
        QString header;
        Control control = Control::Text;
        QString placeholder;
        std::optional<QString> caption;
        bool operator==(const ModelSection &) const = default;
    };
    // The installed Ollama models that can act as agents, within the time-out; empty when
    // Ollama cannot be asked.
    using OllamaModels = std::function<QCoro::Task<QStringList>(TallowinKit::Milliseconds)>;

    // The agent-capable models "ollama list" names through the login shell, asked of the runtime
    // at the address `host` gives when asked (none: the program's own choice).
    static OllamaModels ollamaCLIModels(CLIInvoke &invoke,
                                        std::function<std::optional<QString>()> host);

    static inline const QString defaultColor = QStringLiteral("#A855F7");
    static inline const QString effortHint = QStringLiteral("Blank = the tool\u2019s default.");
    static constexpr int fixedWidth = 380;
    static constexpr TallowinKit::Milliseconds ollamaTimeout {8000};

    // The efforts a backend takes come from the CLI catalog, as the add-agent wizard's do.
    AgentEditor(Target target, ManageAgentsViewModel &vm, const ProviderRegistry &providers,
                const CLICatalogSource &catalog, OllamaModels ollamaModels,
                QWidget *parent = nullptr);
    ~AgentEditor() override;

    // The CLI kinds, then the registry's cloud providers; never the in-app one.
    static QList<Backend> backends(const ProviderRegistry &providers);
    static const QStringList &colorPalette();
    static ModelSection modelSection(const QString &kind, const ProviderRegistry &providers);
    // The backend an agent is edited under: its CLI, cloud or in-app kind, else "claude".
    static QString prefillKind(const DiscussionAgent &agent, const ProviderRegistry &providers);

    const Target &target() const { return m_target; }
    QString name() const;
    const QString &kind() const { return m_kind; }
    QString model() const;
    const QString &reasoningEffort() const { return m_reasoningEffort; }
    const QString &colorHex() const { return m_colorHex; }
    bool saving() const { return m_saving; }
    bool ollamaLoading() const { return m_ollamaLoading; }
    const QStringList &ollamaModels() const { return m_ollamaModels; }
    bool canSave() const;

    // Reads the installed Ollama models when the backend is ollama (else empties the list).
    // Not cancelled by a backend change: the read that ends last decides.
    QCoro::Task<> refreshOllamaModels();
    QCoro::Task<> save();

    // The controls, for the screen's tests.
    QLineEdit *nameField() const { return m_nameField; }
    QComboBox *backendMenu() const { return m_backendMenu; }
    QLineEdit *modelField() const { return m_modelField; }
    QComboBox *ollamaMenu() const { return m_ollamaMenu; }
    TWText *modelHeader() const;
    TWText *modelCaption() const { return m_modelCaption; }
    TWLoader *ollamaLoader() const { return m_ollamaLoader; }
    QWidget *effortSection() const { return m_effortSection; }
    QComboBox *effortMenu() const { return m_effortMenu; }
    QList<QAbstractButton *> swatches() const { return m_swatches; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void prefill();
    void build();
    void setKind(const QString &kind);
    void setColor(const QString &hex);
    void updateModelSection();
    // The effort menu of the backend's catalog efforts; hidden when it takes none.
    void updateEffortSection();
    bool takesEffort() const;
    void updateOllamaMenu();
    void updatePrimary();

    Target m_target;
    QPointer<ManageAgentsViewModel> m_vm;
    const ProviderRegistry &m_providers;
    const CLICatalogSource &m_catalog;
    OllamaModels m_listOllama;

    QString m_kind = CodingTools::defaultKind();
    QString m_reasoningEffort;
    QString m_colorHex = defaultColor;
    QString m_model;
    bool m_saving = false;
    QStringList m_ollamaModels;
    bool m_ollamaLoading = false;

    QLineEdit *m_nameField = nullptr;
    QComboBox *m_backendMenu = nullptr;
    QWidget *m_modelSection = nullptr;
    TWSectionLabel *m_modelHeader = nullptr;
    QLineEdit *m_modelField = nullptr;
    QComboBox *m_ollamaMenu = nullptr;
    TWLoader *m_ollamaLoader = nullptr;
    TWText *m_modelCaption = nullptr;
    QWidget *m_effortSection = nullptr;
    QComboBox *m_effortMenu = nullptr;
    QList<QAbstractButton *> m_swatches;
    QPushButton *m_primary = nullptr;
    QPushButton *m_cancel = nullptr;
};
