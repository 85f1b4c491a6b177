#pragma once

#include <QWidget>

#include <optional>

// The Connections pane: the AI tools connected to the workspace (the Sources view it is given),
// under a warning card while provisioning the workspace's MCP credential failed and Cursor holds
// none.
class IntegrationsSettingsView final : public QWidget
{
    Q_OBJECT
public:
    IntegrationsSettingsView(QWidget *sourcesView, bool cursorHasCredential,
                             const std::optional<QString> &credentialProvisionError,
                             QWidget *parent = nullptr);

    // The warning card, none when it is not shown.
    QWidget *credentialWarning() const { return m_warning; }

private:
    QWidget *m_warning = nullptr;
};

// The card: "MCP credential not provisioned" above the failure text, unchanged.
QWidget *makeCredentialWarning(const QString &failure, QWidget *parent);
