/*
 * Draws the row of publish actions for one file and runs them. Which buttons show follows from the
 * project remembered for the file and its state in the store, so refresh() runs again when the
 * store, the remembered links or the control's own state changes. Publish and Update prepare the
 * page in a coroutine, keep the result in m_prepared and open a window on it; Unpublish, once
 * confirmed, and Republish call the service. Both kinds of work share m_preparing, so one runs at
 * a time. Work may finish after the control is gone, so callbacks and coroutines check a QPointer
 * before touching it.
 */
#include "hosted_publish_file_button.h"

#include "models/hosted_project_presentation.h"
#include "publish_sheet.h"

#include "foundation/user_defaults.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/hosted_publish_center.h"
#include "hosting/pages/hosted_page_packager.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Action = HostedPublishFileButton::Action;

// The order here is the order of the buttons in the row. The constructor makes the buttons from
// this list and refresh() walks it again, so an action left out would have no button at all.
constexpr Action allActions[]
    = {Action::Publish, Action::Update, Action::Unpublish, Action::Republish};

// Unpublish and Republish have no symbol and fall through to the empty result.
QString symbol(Action action)
{
    switch (action) {
    case Action::Publish:
        return QStringLiteral("globe");
    case Action::Update:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case Action::Unpublish:
    case Action::Republish:
        break;
    }
    return {};
}

// The window the sheet shows in; closing it any way closes the sheet.
class SheetWindow final : public QDialog
{
public:
    // onClosed is called without a check, so it must not be empty. It may run twice for one
    // closing and has to bear that.
    SheetWindow(QWidget *parent, std::function<void()> onClosed)
        : QDialog(parent)
        , m_onClosed(std::move(onClosed))
    { }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // QDialog's own handler calls reject() while the window is visible, so the callback may
        // already have run by the next line. The second call finds the prepared value gone and
        // does nothing.
        QDialog::closeEvent(event);
        if (event->isAccepted())
            m_onClosed();
    }
    void reject() override
    {
        // Escape comes here without a close event, so the callback is needed in this path too.
        QDialog::reject();
        m_onClosed();
    }

private:
    std::function<void()> m_onClosed;
};

// The file's entry in the remembered page projects, then the store's record of it.
std::optional<HostedProjectDTO> rememberedIn(const HostedPublishFileServices &services,
                                             const QString &pageKey)
{
    // Two steps can each end in none: no id is remembered for the file, or the id is remembered
    // but the store doesn't list it. Either way the file is treated as never published. The result
    // is a copy, so it stays valid when the store's list changes.
    const std::optional<QString> id = HostedPagePackager::projectID(pageKey, services.defaults);
    if (!id)
        return std::nullopt;
    for (const HostedProjectDTO &project : services.store.projects())
        if (project.id == *id)
            return project;
    return std::nullopt;
}

} // namespace

HostedPublishFileButton::HostedPublishFileButton(HostedPublishFileInputs inputs,
                                                 HostedPublishFileServices &services,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_services(services)
{
    setObjectName(QStringLiteral("hosting.publishControl"));
    // It sits in the file page's row of actions, as wide as its buttons.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    for (const Action action : allActions) {
        auto *button = new QPushButton(title(action), this);
        button->setObjectName(identifier(action));
        button->setCursor(Qt::PointingHandCursor);
        if (hasKitIcon(symbol(action)))
            button->setIcon(kitIcon(symbol(action), 28, Tokens::inkSecondary));
        // The action is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        m_row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.insert(int(action), button);
    }
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, this);
    m_loader->setObjectName(QStringLiteral("hosting.publishFile.loader"));
    m_row->addWidget(m_loader, 0, Qt::AlignVCenter);
    m_errorText = new TWText(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setObjectName(QStringLiteral("hosting.publishFile.error"));
    m_row->addWidget(m_errorText, 0, Qt::AlignVCenter);

    m_dialog = new TWDialogRequester(m_services.dialogs, this);
    // The dialog's end (answered or cancelled) ends the confirmation.
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_dialog->spec())
            setConfirmingUnpublish(std::nullopt);
    });
    HostedProjectsStore &store = m_services.store;
    connect(&store, &HostedProjectsStore::availableChanged, this, [this] { refresh(); });
    connect(&store, &HostedProjectsStore::policyChanged, this, [this] { refresh(); });
    connect(&store, &HostedProjectsStore::projectsChanged, this, [this] { refresh(); });
    // The signal comes for any key; only a change of the remembered page projects can alter which
    // project belongs to this file.
    connect(&m_services.defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == HostedPagePackager::pageProjectsKey)
            refresh();
    });
    refresh();
}

HostedPublishFileButton::~HostedPublishFileButton()
{
    // The sheet's window is a child of the top-level window, not of this control, so it wouldn't
    // go with it. If that parent has already deleted it, the QPointer is null and the delete does
    // nothing.
    delete m_sheet.data();
}

// Maps the project's state to the buttons. An active project with a live deployment gives Update
// and Unpublish; without one there is nothing to take down, so only Update is left. An unpublished
// one gives Update and Republish. startPreparing() also relies on this list to decide whether a
// publish may go into the existing project.
QList<Action> HostedPublishFileButton::actions(const std::optional<HostedProjectDTO> &project)
{
    if (!project)
        return {Action::Publish};
    switch (project->state) {
    case HostedProjectState::Unpublished:
        return {Action::Update, Action::Republish};
    case HostedProjectState::Active:
        if (project->activeDeploymentId)
            return {Action::Update, Action::Unpublish};
        return {Action::Update};
    // These states can't take an update, so the file is offered as a new publish.
    case HostedProjectState::Suspended:
    case HostedProjectState::Deleting:
    case HostedProjectState::Deleted:
    case HostedProjectState::Unknown:
        break;
    }
    return {Action::Publish};
}

QString HostedPublishFileButton::title(Action action)
{
    switch (action) {
    case Action::Publish:
        return QStringLiteral("Publish…");
    case Action::Update:
        return QStringLiteral("Update publish…");
    case Action::Unpublish:
        return QStringLiteral("Unpublish");
    case Action::Republish:
        break;
    }
    return QStringLiteral("Publish again");
}

QString HostedPublishFileButton::identifier(Action action)
{
    switch (action) {
    case Action::Publish:
        return QStringLiteral("hosting.publishFile");
    case Action::Update:
        return QStringLiteral("hosting.updateFile");
    case Action::Unpublish:
        return QStringLiteral("hosting.unpublishFile");
    case Action::Republish:
        break;
    }
    return QStringLiteral("hosting.republishFile");
}

std::optional<HostedProjectDTO> HostedPublishFileButton::rememberedProject() const
{
    // Each publish raises the tick; the lookup is made afresh every time anyway.
    Q_UNUSED(m_linkTick)
    return rememberedIn(m_services, m_inputs.ref.objectId);
}

void HostedPublishFileButton::trigger(Action action)
{
    switch (action) {
    case Action::Publish:
    case Action::Update:
        // Both actions take the same path: the `existing` lookup decides later whether the page
        // goes into a project or becomes a new one. Without a policy there are no limits to
        // prepare against, so the click does nothing.
        if (m_services.store.policy())
            startPreparing(m_services.store.sharedService(), m_services.store.policy()->policy);
        return;
    case Action::Unpublish:
        if (m_preparing)
            return;
        // The project is looked up at the click. If it has left the store's list since the buttons
        // were drawn, the value is none and no dialog opens.
        setConfirmingUnpublish(rememberedProject());
        return;
    case Action::Republish:
        republish();
        return;
    }
}

void HostedPublishFileButton::startPreparing(std::shared_ptr<HostedProjectsServicing> service,
                                             HostingLimitsDTO limits)
{
    if (m_preparing || !service)
        return;
    // The busy state is set before the coroutine starts, so a second click can't begin another
    // preparation. The last failure's text is cleared with it.
    setPreparing(true);
    setError(std::nullopt);
    HostedPublishCenter &center = m_services.center;
    HostedPagePreparation::Inputs inputs;
    inputs.pageKey = m_inputs.ref.objectId;
    inputs.filename = m_inputs.ref.filename;
    inputs.loadBytes = m_inputs.loadBytes;
    if (m_inputs.authorAgentId)
        inputs.authorFolder = center.workingFolder(*m_inputs.authorAgentId);
    inputs.authorSource = m_inputs.authorSource;
    // Listing the siblings needs both a client and a workspace; if either is missing the field
    // keeps its default.
    if (center.api() && center.workspaceId())
        inputs.siblings
            = HostedPagePreparation::workspaceSiblings(*center.api(), *center.workspaceId());
    inputs.limits = limits;
    inputs.service = std::move(service);
    inputs.sleeper = &m_services.sleeper;
    const QString pageKey = m_inputs.ref.objectId;
    // The callbacks hold the services rather than `this`, because they may run after the control
    // is deleted. The services must therefore outlive a running preparation and its sheet.
    HostedPublishFileServices *services = &m_services;
    // A function rather than a value, so each call reads the store as it is then. A project that
    // is unpublished is returned, since it offers Update; a suspended one offers only Publish and
    // gives none.
    inputs.existing = [services, pageKey]() -> std::optional<HostedProjectDTO> {
        std::optional<HostedProjectDTO> project = rememberedIn(*services, pageKey);
        // Only a project the file could be updated into; anything else publishes anew.
        if (project && actions(project).contains(Action::Update))
            return project;
        return std::nullopt;
    };
    // The sheet may outlive this control; the memory and the refresh must not depend on it.
    QPointer<HostedPublishFileButton> self = this;
    inputs.onPublished = [services, pageKey, self](const PublishCoordinator::Outcome &outcome) {
        if (self) {
            self->rememberPublished(outcome);
            return;
        }
        // With the control gone, only the lasting part is done: the link is stored and the store
        // refreshed. A control made later for the same file finds the project through them.
        HostedPagePackager::remember(outcome.projectId, pageKey, services->defaults);
        services->store.refresh();
    };
    inputs.downloads = m_services.downloads;
    doPrepare(std::move(inputs));
}

QCoro::Task<> HostedPublishFileButton::doPrepare(HostedPagePreparation::Inputs inputs)
{
    // The control can be deleted while the coroutine waits. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<HostedPublishFileButton> self = this;
    auto preparing = HostedPagePreparation::prepare(std::move(inputs));
    std::variant<Prepared, QString> result = co_await preparing;
    if (!self)
        co_return;
    if (auto *text = std::get_if<QString>(&result))
        setError(*text);
    else
        setPrepared(std::get<Prepared>(std::move(result)));
    // This comes last, so the buttons stay disabled until the sheet or the failure is up.
    // Listeners of stateChanged therefore see the new prepared value or error while isPreparing()
    // is still true.
    setPreparing(false);
}

void HostedPublishFileButton::unpublish(const HostedProjectDTO &project)
{
    runProjectAction(project, QStringLiteral("unpublish"));
}

void HostedPublishFileButton::republish()
{
    // Runs without a confirmation, on the project as the store lists it now. Nothing happens if it
    // is no longer listed.
    if (const std::optional<HostedProjectDTO> project = rememberedProject())
        runProjectAction(*project, QStringLiteral("republish"));
}

void HostedPublishFileButton::runProjectAction(const HostedProjectDTO &project,
                                               const QString &action)
{
    std::shared_ptr<HostedProjectsServicing> service = m_services.store.sharedService();
    // The busy check is repeated here because the confirmation dialog may have been open while
    // other work began. The local shared pointer is handed to the coroutine, which keeps the
    // service alive until the call returns.
    if (m_preparing || !service)
        return;
    setPreparing(true);
    setError(std::nullopt);
    doProjectAction(std::move(service), project, action);
}

// The parameters are taken by value: the caller's references, such as the copy held by the
// dialog's closure, may be gone when the coroutine resumes.
QCoro::Task<>
HostedPublishFileButton::doProjectAction(std::shared_ptr<HostedProjectsServicing> service,
                                         HostedProjectDTO project, QString action)
{
    QPointer<HostedPublishFileButton> self = this;
    QPointer<HostedProjectsStore> store = &m_services.store;
    // Stays empty when the action is none of the three words; no call is made then and it ends as
    // a failure.
    std::optional<APIResult<HostedProjectDTO>> result;
    if (action == u"unpublish")
        result = co_await service->unpublish(project.id);
    else if (action == u"republish")
        result = co_await service->republish(project.id);
    else if (action == u"restore")
        result = co_await service->restore(project.id);
    const bool succeeded = result && result->ok();
    // The store is watched apart from the control, so a successful answer is recorded even if the
    // user has left the file's page meanwhile.
    if (succeeded && store)
        store->upsert(result->value());
    if (!self)
        co_return;
    if (!succeeded)
        setError(actionFailedText);
    // This also redraws the buttons from the store. If the answer's state is unpublished, for
    // example, Update and Unpublish give way to Update and Republish.
    setPreparing(false);
}

void HostedPublishFileButton::rememberPublished(const PublishCoordinator::Outcome &outcome)
{
    // The link is written before the store is refreshed, so that a list holding the new project
    // can be matched to this file at once. Until the store lists it, the control goes on offering
    // Publish.
    HostedPagePackager::remember(outcome.projectId, m_inputs.ref.objectId, m_services.defaults);
    ++m_linkTick;
    m_services.store.refresh();
    refresh();
}

void HostedPublishFileButton::setPrepared(std::optional<Prepared> prepared)
{
    // Values are compared by id alone. None to A, A to B and A to none count as changes; A to A
    // stores the new value but leaves the open window as it is.
    const bool changed = prepared.has_value() != m_prepared.has_value()
        || (prepared && m_prepared && prepared->id != m_prepared->id);
    m_prepared = std::move(prepared);
    if (!changed)
        return;
    if (m_sheet) {
        // m_sheet is cleared first, so sheet() doesn't return a window that is going away.
        // Deletion is deferred because this may be running inside that window's own closeEvent()
        // or reject().
        QWidget *old = m_sheet;
        m_sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (m_prepared)
        showSheet();
    Q_EMIT stateChanged();
}

void HostedPublishFileButton::showSheet()
{
    QPointer<HostedPublishFileButton> self = this;
    // Needs m_prepared to be set; setPrepared() calls this only then.
    const QUuid id = m_prepared->id;
    // Closing the window any way ends this sheet, unless another has replaced it since.
    auto *window = new SheetWindow(this->window(), [self, id] {
        if (self && self->m_prepared && self->m_prepared->id == id)
            self->setPrepared(std::nullopt);
    });
    window->setObjectName(QStringLiteral("hosting.publishSheet.window"));
    window->setWindowTitle(QStringLiteral("Publish"));
    window->setWindowModality(Qt::WindowModal);
    // Closing must not delete the window, since setPrepared() does that.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    // The sheet calls the service it is given for as long as it lives.
    m_sheetService = m_services.store.sharedService();
    const HostedProjectsStore &store = m_services.store;
    if (m_sheetService && store.policy()) {
        const Prepared &prepared = *m_prepared;
        // An update keeps the existing project's name, while a new publish starts from the
        // suggested one. The closing callback has the same id check as the window's, so a late
        // call from sheet A can't end sheet B.
        QWidget *sheet = m_services.sheets.makePageSheet(
            PublishSheetSetup {prepared.build, prepared.downloadCopies, *store.policy(),
                               prepared.existing, *m_sheetService, m_services.center.workspaceId(),
                               prepared.coordinator,
                               prepared.existing ? prepared.existing->name : prepared.suggestedName,
                               [self, id] {
                                   if (self && self->m_prepared && self->m_prepared->id == id)
                                       self->setPrepared(std::nullopt);
                               }},
            window);
        if (sheet)
            column->addWidget(sheet);
    }
    m_sheet = window;
    window->show();
}

void HostedPublishFileButton::setPreparing(bool preparing)
{
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    // The widgets are brought up to date before the signal, so a listener finds them matching the
    // new state. The early return above keeps an unchanged value from raising the signal.
    refresh();
    Q_EMIT stateChanged();
}

void HostedPublishFileButton::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    // The message stays up through later refreshes until the next piece of work clears it.
    refresh();
    Q_EMIT stateChanged();
}

void HostedPublishFileButton::setConfirmingUnpublish(std::optional<HostedProjectDTO> project)
{
    if (m_confirmingUnpublish == project)
        return;
    m_confirmingUnpublish = std::move(project);
    if (m_confirmingUnpublish) {
        // The same confirmation as the project's details; its "Unpublish" acts on this project.
        QPointer<HostedPublishFileButton> self = this;
        // The dialog gets its own copy, so its button acts on the project the user was asked about
        // even after m_confirmingUnpublish has been cleared or the store's list has changed.
        const HostedProjectDTO shown = *m_confirmingUnpublish;
        m_dialog->setSpec(HostedProjectPresentation::unpublishDialogSpec(shown, [self, shown] {
            if (self)
                self->unpublish(shown);
        }));
    }
    Q_EMIT stateChanged();
}

void HostedPublishFileButton::refresh()
{
    const HostedProjectsStore &store = m_services.store;
    // All three are needed: hosting on offer, a service to call and a policy to take the limits
    // from.
    const bool offered = store.available() && store.service() && store.policy();
    setVisible(offered);
    const QList<Action> offeredActions = actions(rememberedProject());
    for (const Action action : allActions) {
        QPushButton *button = m_buttons.value(int(action));
        // While work runs, the fitting buttons stay visible but disabled, so the row keeps them in
        // place beside the loader.
        button->setVisible(offered && offeredActions.contains(action));
        button->setEnabled(!m_preparing);
    }
    m_loader->setVisible(m_preparing);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

QWidget *HostedPublishFileButtonMaker::makeButton(const HostedPublishFileInputs &inputs,
                                                  QWidget *parent)
{
    // The button keeps a reference to the maker's own services, so the maker must outlive the
    // buttons it makes.
    return new HostedPublishFileButton(inputs, m_services, parent);
}
