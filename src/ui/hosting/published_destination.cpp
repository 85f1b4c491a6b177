/*
 * Lays out a page with a hero, the hosted-projects list in a scroll area that hugs its content,
 * and below it a hint, a usage line and an optional help link. Showing the page binds the store to
 * the API client and refreshes it; the store's two change signals then lead to refresh(), which
 * fills in the hint and usage line and hides an empty list. FittedScrollArea lets the notes sit
 * right below a short list, while a long one shrinks and scrolls.
 */
#include "published_destination.h"

#include "hosted_projects_list.h"
#include "hosting/hosted_projects_store.h"
#include "models/hosting_texts.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A scroll area as tall as its content, shorter (scrolling) when the page has less room.
class FittedScrollArea final : public QScrollArea
{
public:
    explicit FittedScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        // Maximum makes sizeHint() the upper limit for the height: the area may shrink below it
        // but doesn't grow past its content.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    void setContent(QWidget *content)
    {
        setWidget(content);
        content->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        // Width stays QScrollArea's own; height follows the content, so a list 300 high with no
        // frame asks for 300.
        return {QScrollArea::sizeHint().width(), content.height() + 2 * frameWidth()};
    }
    // Zero lets the layout squeeze the area as far as the page needs, and scrolling takes over.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Rows come and go: the page gives the list its new height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        // QScrollArea watches its widget through this same filter, for instance to adjust the
        // scroll bars on a resize, so the base call must stay.
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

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
    // The page takes the spare width up to its maximum of 640; beyond that the empty stretch takes
    // the rest and the column stays at the leading edge.
    outer->addWidget(page, 1);
    outer->addStretch(0);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(new TWPageHero(QStringLiteral("Published"), QStringLiteral("Published work"),
                                     QStringLiteral("Open, share and manage what your team has "
                                                    "published."),
                                     std::nullopt, 560, page));

    auto *scroll = new FittedScrollArea(page);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("hosting.pageList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *listBox = new QWidget;
    listBox->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(listBox);
    // Room at the trailing edge for the scroll bar.
    listLayout->setContentsMargins(0, 0, 12, 0);
    m_list = new HostedProjectsList(store, std::move(services), listBox);
    listLayout->addWidget(m_list);
    // QScrollArea needs the widget's layout in place before it is handed over, so this follows the
    // filling of listBox. The area then owns listBox, which was made without a parent.
    scroll->setContent(listBox);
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

    // Both signals must keep the same signature, as the loop variable has a single type.
    for (const auto signal :
         {&HostedProjectsStore::policyChanged, &HostedProjectsStore::projectsChanged})
        connect(&m_store, signal, this, &PublishedDestination::refresh);
    // Comes last because it uses the scroll area and both text lines.
    refresh();
}

void PublishedDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Binding comes first so that the refresh runs against this page's client.
    m_store.bind(m_api);
    m_store.refresh();
}

void PublishedDestination::refresh()
{
    const bool hasProjects = !m_store.projects().isEmpty();
    m_scroll->setVisible(hasProjects);
    m_hint->setText(hostedProjectsHint(hasProjects));
    const std::optional<HostingPolicyDTO> &policy = m_store.policy();
    m_usage->setVisible(policy.has_value());
    if (policy)
        m_usage->setText(hostingUsageLine(*policy));
}
