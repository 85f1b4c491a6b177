/*
 * Lays out the Connections pane around a Sources widget made by the caller, with a warning card
 * above it when provisioning failed. The card is built at most once, in the constructor; after
 * that it is only hidden or shown as credential reads for the workspace land. credentialWarning()
 * answers from that same hidden flag.
 */
#include "integrations_settings_view.h"

#include "app/credential_presence.h"
#include "settings_primitives.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A card-surface row clipped to 12 px corners.
class WarningCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints only the rounded shape, so the corners keep the parent's background. The colour is
    // resolved at each paint and not stored.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Tokens::card.resolve(this));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

QWidget *makeCredentialWarning(const QString &failure, QWidget *parent)
{
    auto *card = new WarningCard(parent);
    card->setObjectName(QStringLiteral("settings.credentialWarning"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, card);
    symbol->setColor(Tokens::warning);
    // Top alignment keeps the symbol beside the title when a long failure text makes the card
    // taller.
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TWText(QStringLiteral("MCP credential not provisioned"),
                                Tokens::typeCallout, Tokens::ink, card));
    texts->addWidget(makeSettingsText(failure, Tokens::typeCaption, Tokens::inkSecondary, card));
    row->addLayout(texts, 1);
    return card;
}

IntegrationsSettingsView::IntegrationsSettingsView(
    QWidget *sourcesView, CredentialPresence &credentials,
    const std::optional<QString> &workspaceId,
    const std::optional<QString> &credentialProvisionError, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.pane.integrations"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane({QStringLiteral("Connections"), SettingsScope::Workspace,
                                   QStringLiteral("MCP clients and sources connected to this "
                                                  "workspace."),
                                   std::nullopt, true},
                                  this);
    layout->addWidget(pane);
    // Without an error there is no card and no connection, so a later read cannot bring up a
    // warning.
    if (credentialProvisionError) {
        m_warning = makeCredentialWarning(*credentialProvisionError, pane);
        pane->addContent(m_warning);
        QWidget *warning = m_warning;
        // The lambda outlives the constructor, so it holds its own copy of the workspace id and
        // plain pointers, not references to the parameters.
        const auto follow = [warning, presence = &credentials, workspaceId] {
            warning->setHidden(presence->has(workspaceId, ClientID::Cursor));
        };
        // Applies what is already known; the signal below reports only later reads.
        follow();
        // The card is the context, so the connection ends with it and the lambda never reaches a
        // deleted widget.
        connect(&credentials, &CredentialPresence::changed, warning,
                [follow, workspaceId](const QString &read) {
                    // Reads of other workspaces are ignored. An absent workspace id equals no
                    // string, so the card then keeps its first state.
                    if (read == workspaceId)
                        follow();
                });
    }
    sourcesView->setParent(pane);
    pane->addContent(sourcesView);
}

QWidget *IntegrationsSettingsView::credentialWarning() const
{
    // isHidden() reflects the explicit flag set above, while isVisible() would also be false
    // whenever the pane itself is not on screen.
    return m_warning && !m_warning->isHidden() ? m_warning : nullptr;
}
