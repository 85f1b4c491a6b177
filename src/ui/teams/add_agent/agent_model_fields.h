#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QStringList>
#include <QWidget>

class CLICatalogStore;
class CLIReadinessStore;
class QComboBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class TWSegmentedControl;
class TWText;

// The model part of the persona form: the model, what it runs through, the reasoning effort
// and, behind "Advanced", the version, a custom model id and the exact reasoning value. Offers
// come from the CLI catalog and this computer's readiness; the draft is edited in place.
class AgentModelFields final : public QWidget
{
    Q_OBJECT
public:
    AgentModelFields(const AgentRecipe &draft, CLICatalogStore &catalog,
                     const CLIReadinessStore &readiness, QWidget *parent = nullptr);

    void setDraft(const AgentRecipe &draft);
    const AgentRecipe &draft() const { return m_draft; }

    QString effectiveKind() const { return m_draft.effectiveKind(); }
    QStringList effortIds() const;
    QString modelSelection() const;
    QString versionSelection() const;
    static QStringList connectionChoices();
    QString connectionLabel(const QString &kind) const;

    // The model picker and the custom id: a catalog model with versions becomes a family wish
    // on its first version, anything else the preferred model with no family.
    void selectModel(const QString &value);
    void switchConnection(const QString &kind);
    void selectVersion(const QString &version);
    void selectEffort(const QString &effort);

    bool showAdvanced() const { return m_showAdvanced; }
    void setShowAdvanced(bool open);

    QComboBox *modelPicker() const { return m_model; }
    QComboBox *connectionPicker() const { return m_connection; }
    TWSegmentedControl *reasoningControl() const { return m_reasoning; }
    TWText *reasoningHint() const { return m_hint; }
    QToolButton *advancedToggle() const { return m_advanced; }
    QComboBox *versionPicker() const { return m_version; }
    QLineEdit *customModelField() const { return m_custom; }
    QComboBox *exactReasoningPicker() const { return m_exact; }

Q_SIGNALS:
    void draftEdited(const AgentRecipe &draft);

private:
    void commit(const AgentRecipe &draft);
    void commitCustomModel();
    void refresh();
    void rebuildReasoning(const QStringList &levels);

    AgentRecipe m_draft;
    CLICatalogStore &m_catalog;
    const CLIReadinessStore &m_readiness;
    bool m_showAdvanced = false;
    QString m_loadedKind;
    QComboBox *m_model;
    QComboBox *m_connection;
    QWidget *m_reasoningBox;
    QVBoxLayout *m_reasoningColumn;
    TWText *m_managed;
    TWSegmentedControl *m_reasoning = nullptr;
    QStringList m_levels;
    TWText *m_hint;
    QToolButton *m_advanced;
    QWidget *m_advancedBox;
    QWidget *m_versionRow;
    QComboBox *m_version;
    QLineEdit *m_custom;
    QWidget *m_exactRow;
    QComboBox *m_exact;
};
