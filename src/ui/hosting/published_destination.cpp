#include "published_destination.h"

#include "hosted_projects_list.h"
#include "hosting/hosted_projects_store.h"
#include "models/hosting_texts.h"
#include "ui/help/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

PublishedDestination::PublishedDestination(APIClient *api, HostedProjectsStore &store,
                                           HostedProjectsListServices services, HelpLinks &help,
                                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_store(store)
{
    setObjectName(QStringLiteral("hosting.page"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 28, 32, 24);
    auto *page = new QWidget(this);
    page->setMaximumWidth(640);
    outer->addWidget(page, 1, Qt::AlignLeft);
    outer->addStretch(0);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(new TWPageHero(QStringLiteral("Published"), QStringLiteral("Published work"),
                                     QStringLiteral("Open, share and manage what your team has "
                                                    "published."),
                                     std::nullopt, 560, page));

    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("hosting.pageList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *listBox = new QWidget;
    listBox->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(listBox);
    // Room at the trailing edge for the scroll bar.
    listLayout->setContentsMargins(0, 0, 12, 0);
    m_list = new HostedProjectsList(store, std::move(services), listBox);
    listLayout->addWidget(m_list);
    m_scroll->setWidget(listBox);
    column->addWidget(m_scroll);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(6);
    m_hint = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, page);
    m_hint->setObjectName(QStringLiteral("hosting.pageHint"));
    m_hint->setWordWrap(true);
    notes->addWidget(m_hint);
    m_usage = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, page);
    m_usage->setObjectName(QStringLiteral("hosting.pageUsage"));
    m_usage->setWordWrap(true);
    notes->addWidget(m_usage);
    if (QWidget *link = help.makeLink(HelpSurface::SettingsHostedProjects, std::nullopt, page))
        notes->addWidget(link, 0, Qt::AlignLeft);
    column->addLayout(notes);
    column->addStretch(1);

    for (const auto signal :
         {&HostedProjectsStore::policyChanged, &HostedProjectsStore::projectsChanged})
        connect(&m_store, signal, this, &PublishedDestination::refresh);
    refresh();
}

void PublishedDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store.bind(m_api);
    m_store.refresh();
}

void PublishedDestination::refresh()
{
    const bool hasProjects = !m_store.projects().isEmpty();
    m_scroll->setVisible(hasProjects);
    // As tall as the list, and shorter (scrolling) when the page has less room.
    m_scroll->setMaximumHeight(m_scroll->widget()->sizeHint().height());
    m_hint->setText(hostedProjectsHint(hasProjects));
    const std::optional<HostingPolicyDTO> &policy = m_store.policy();
    m_usage->setVisible(policy.has_value());
    if (policy)
        m_usage->setText(hostingUsageLine(*policy));
}
