/*
 * Shows the store's projects as rows and runs the details sheet for one of them at a time. Rows
 * hold a copy of their project and only emit signals; the list looks after links, the clipboard
 * and the sheet. Each projectsChanged signal matches the rows to the store by project id. A sheet
 * finishes either through closeDetails, which updates the store, or by being destroyed, which only
 * clears the managed project.
 */
#include "hosted_projects_list.h"

#include "hosting/hosted_projects_store.h"
#include "models/hosted_project_presentation.h"
#include "models/hosting_texts.h"
#include "project_details_sheet.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

HostedProjectRow::HostedProjectRow(const HostedProjectDTO &project, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink, this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWeight(QFont::Medium);
    m_name->setElided(true);
    titleLine->addWidget(m_name, 0);
    m_pill = new TWStatusPill(QString(), TWStatus::Neutral, this);
    titleLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    m_access = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    m_access->setTextFormat(Qt::PlainText);
    column->addWidget(m_access);
    row->addLayout(column, 1);

    m_open = new QPushButton(QStringLiteral("Open"), this);
    m_copy = new QPushButton(QStringLiteral("Copy link"), this);
    m_details = new QPushButton(QStringLiteral("Details…"), this);
    for (QPushButton *button : {m_open, m_copy, m_details})
        row->addWidget(button, 0, Qt::AlignVCenter);

    // The handlers read the row's project at the click, so they follow later setProject calls. A
    // project without a link gives an empty URL.
    connect(m_open, &QPushButton::clicked, this,
            [this] { Q_EMIT openRequested(QUrl(m_project.url.value_or(QString()))); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        Q_EMIT copyRequested(QUrl(m_project.url.value_or(QString())).toString(QUrl::FullyEncoded));
    });
    connect(m_details, &QPushButton::clicked, this, &HostedProjectRow::detailsRequested);
    // Fills in the texts left empty above, so a new row and an updated one go through the same
    // code.
    setProject(project);
}

void HostedProjectRow::setProject(const HostedProjectDTO &project)
{
    m_project = project;
    const QString slug = accessibilitySlug(project.id);
    setObjectName(QStringLiteral("hosting.row.") + slug);
    m_open->setObjectName(QStringLiteral("hosting.open.") + slug);
    m_copy->setObjectName(QStringLiteral("hosting.copy.") + slug);
    m_details->setObjectName(QStringLiteral("hosting.manage.") + slug);
    m_name->setText(project.name);
    const HostedProjectPresentation::Pill pill = HostedProjectPresentation::statusPill(project);
    m_pill->setStatus(pill.label, pill.tone);
    m_access->setText(HostedProjectPresentation::accessLine(project.visibility));
    // Open and copy are decided separately, and both again on each update, so a button can come
    // back when the project's state changes.
    const HostedProjectLinkActions links = hostedProjectLinkActions(project);
    m_open->setVisible(links.open);
    m_copy->setVisible(links.copyLink);
}

HostedProjectsList::HostedProjectsList(HostedProjectsStore &store,
                                       HostedProjectsListServices services, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_services(std::move(services))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("hosting.list"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_store, &HostedProjectsStore::projectsChanged, this, &HostedProjectsList::refresh);
    refresh();
}

// Walks the layout because the hash that holds the rows has no order. Items that are not project
// rows fail the cast and are skipped.
QList<HostedProjectRow *> HostedProjectsList::rows() const
{
    QList<HostedProjectRow *> ordered;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *row = qobject_cast<HostedProjectRow *>(m_layout->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

// Moves each row still needed out of the old hash, so what remains there belongs to projects that
// are gone. With rows A, B, C and a store holding C, A, D, the rows C and A are updated, D is
// created, B is deleted, and the layout ends as C, A, D.
void HostedProjectsList::refresh()
{
    // Rows are kept by id and only reordered, so focus and the buttons under the pointer stay.
    QHash<QString, HostedProjectRow *> kept;
    QList<HostedProjectRow *> ordered;
    for (const HostedProjectDTO &project : m_store.projects()) {
        // The first project with an id wins. A repeat would find its row already taken and create
        // a second one under the same key.
        if (kept.contains(project.id))
            continue;
        HostedProjectRow *row = m_rows.take(project.id);
        if (row) {
            row->setProject(project);
        } else {
            row = new HostedProjectRow(project, this);
            // Copied for the handler, since the loop's reference does not last until a click.
            const QString id = project.id;
            connect(row, &HostedProjectRow::openRequested, this, [this](const QUrl &url) {
                // A server's link reaches the system opener only when it is https.
                if (const std::optional<QUrl> link = HostedProjectPresentation::openableLink(url))
                    m_services.actions.openLink(*link);
            });
            connect(row, &HostedProjectRow::copyRequested, this,
                    [this](const QString &link) { m_services.actions.copyText(link); });
            connect(row, &HostedProjectRow::detailsRequested, this, [this, id] { manage(id); });
        }
        kept.insert(project.id, row);
        ordered.append(row);
    }
    for (HostedProjectRow *gone : std::as_const(m_rows))
        delete gone;
    m_rows = kept;
    // Every row leaves the layout before any is added back, because addWidget appends; that gives
    // the store's order. Removing a row from the layout keeps its parent, and doing so for a new
    // row has no effect.
    for (HostedProjectRow *row : std::as_const(ordered))
        m_layout->removeWidget(row);
    for (HostedProjectRow *row : std::as_const(ordered))
        m_layout->addWidget(row);
}

// Opens the details sheet for a project by id. It does nothing if the row has gone since the click
// or a sheet is already open.
void HostedProjectsList::manage(const QString &projectId)
{
    HostedProjectRow *row = m_rows.value(projectId);
    HostedProjectsServicing *service = m_store.service();
    // No sheet without a service to manage the project through.
    if (!row || m_sheet || !service)
        return;
    // A copy, so it stays valid when a refresh updates or deletes the row while the sheet is open.
    m_managing = row->project();
    // The sheet is a child of the window, not of this list, and can outlive it; the callback
    // therefore checks that the list still exists.
    QPointer<HostedProjectsList> self = this;
    auto *sheet = new ProjectDetailsSheet(
        *m_managing, *service, m_services.dialogs,
        [self](const std::optional<HostedProjectDTO> &project) {
            if (self)
                self->closeDetails(project);
        },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // Gone any other way: only the managed project is forgotten.
    connect(sheet, &QObject::destroyed, this, [this] { m_managing.reset(); });
    // Done before opening, so the sheet has its dialog host by the time the user can act in it.
    m_services.attachWindow(sheet);
    sheet->open();
}

void HostedProjectsList::closeDetails(const std::optional<HostedProjectDTO> &project)
{
    m_managing.reset();
    if (m_sheet) {
        QWidget *sheet = m_sheet;
        // Cleared now rather than when the sheet is deleted, so another sheet can be opened in
        // between.
        m_sheet.clear();
        // Drops the destroyed handler, which would otherwise run later and could clear the managed
        // project of a newer sheet.
        sheet->disconnect(this);
        // Not close(): that asks the sheet to leave again.
        sheet->hide();
        // Deferred because this runs from the sheet's own callback, and the sheet must survive
        // until that call returns.
        sheet->deleteLater();
    }
    // Without a final copy nothing is put in the store, but the store is still refreshed.
    if (project)
        m_store.upsert(*project);
    m_store.refresh();
}
