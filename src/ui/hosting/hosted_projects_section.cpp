/*
 * Wraps the project list in a settings group with a hint, a help link and a usage footnote.
 * Showing the section binds the store to the API client, and the store's signals then drive
 * refresh, which decides whether the group appears and what its texts say.
 */
#include "hosted_projects_section.h"

#include "hosted_projects_list.h"
#include "hosting/hosted_projects_store.h"
#include "models/hosting_texts.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_primitives.h"

#include <QVBoxLayout>

HostedProjectsSection::HostedProjectsSection(APIClient *api, HostedProjectsStore &store,
                                             HostedProjectsListServices services, HelpLinks &help,
                                             QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_store(store)
{
    setObjectName(QStringLiteral("hosting.section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup({QStringLiteral("Hosted projects"), QString(), nullptr}, this);
    layout->addWidget(m_group);
    m_list = new HostedProjectsList(store, std::move(services), m_group);
    m_group->addWidget(m_list);
    m_hint = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_group);
    m_hint->setObjectName(QStringLiteral("hosting.sectionHint"));
    m_hint->setWordWrap(true);
    m_group->addWidget(m_hint);
    // There may be no link for this surface, in which case the group simply has none.
    if (QWidget *link = help.makeLink(HelpSurface::SettingsHostedProjects, std::nullopt, m_group))
        m_group->contentLayout()->addWidget(link, 0, Qt::AlignLeft);

    // The three signals share one signature, so one loop can connect them all to the same slot.
    for (const auto signal :
         {&HostedProjectsStore::availableChanged, &HostedProjectsStore::policyChanged,
          &HostedProjectsStore::projectsChanged})
        connect(&m_store, signal, this, &HostedProjectsSection::refresh);
    refresh();
}

void HostedProjectsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, not just the first, and passes the same client each time.
    m_store.bind(m_api);
}

void HostedProjectsSection::refresh()
{
    const std::optional<HostingPolicyDTO> &policy = m_store.policy();
    // Hidden, not this widget: a hidden section would never be shown to bind its client.
    m_group->setVisible(m_store.available() && policy);
    // The footnote needs a policy; without one the old text stays, unseen, as the group is hidden.
    if (policy)
        m_group->footnoteLabel()->setText(hostingUsageLine(*policy));
    m_hint->setText(hostedProjectsHint(!m_store.projects().isEmpty()));
}
