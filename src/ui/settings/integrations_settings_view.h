#pragma once

#include <QWidget>

#include <optional>

class CredentialPresence;

// The Connections pane: the AI tools connected to the workspace (the Sources view it is given),
// under a warning card while provisioning the workspace's MCP credential failed and Cursor holds
// none, as the last keyring read of the workspace found: a read landing while the pane is open
// (a tool connected in it) shows or hides the card.
class IntegrationsSettingsView final : public QWidget
{
    Q_OBJECT
public:
    // `credentials` must outlive the pane.
    IntegrationsSettingsView(QWidget *sourcesView, CredentialPresence &credentials,
                             const std::optional<QString> &workspaceId,
                             const std::optional<QString> &credentialProvisionError,
                             QWidget *parent = nullptr);

    // The warning card, none when it is not shown.
    QWidget *credentialWarning() const;

private:
    QWidget *m_warning = nullptr;
};

// The card: "MCP credential not provisioned" above the failure text, unchanged.
QWidget *makeCredentialWarning(const QString &failure, QWidget *parent);
