/*
 * Drives the modal form that creates an agent or edits an existing one. The constructor copies the
 * agent's values into members, builds the widgets from them and then asks for the local models;
 * backend, model, effort and colour are sent from those members, the name from its field. A
 * backend change redraws the model and effort sections and lists the models again. Listing and
 * saving are coroutines that can outlast the dialog, so both check that it still exists before
 * touching it after a wait. A successful save closes the dialog, a failed one leaves it open.
 */
#include "ui/agents/agent_editor.h"

#include "agents/adapters/coding_tools.h"
#include "agents/admin/agent_admin_service.h"
#include "agents/admin/manage_agents_view_model.h"
#include "agents/ports/cli_catalog_source.h"
#include "agents/providers/ollama_cli_probe.h"
#include "agents/providers/provider_registry.h"
#include "discussion/feed_labels.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/labels.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A 24 px colour dot; the chosen one has a 3 px accent ring inside its edge.
class ColorSwatch final : public QAbstractButton
{
public:
    ColorSwatch(QString hex, QWidget *parent)
        : QAbstractButton(parent)
        , m_hex(std::move(hex))
    {
        setCheckable(true);
        // The circle takes the left 24 pixels; the other 4 are empty but still clickable.
        setFixedSize(28, 24);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_hex);
        setObjectName(QStringLiteral("settings.agent.color.") + m_hex);
    }
    const QString &hex() const { return m_hex; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(m_hex));
        painter.drawEllipse(circle);
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Tokens::accent.resolve(this), 3));
            // An inset of 1.5 with a 3 pixel pen puts the ring between 0 and 3 pixels from the
            // edge.
            painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
            // A thin gap in the window colour keeps the ring readable on a swatch of its hue.
            painter.setPen(QPen(palette().color(QPalette::Window), 1.5));
            // An inset of 3.75 with a 1.5 pixel pen covers 3 to 4.5 pixels from the edge, so the
            // gap starts exactly where the ring ends.
            painter.drawEllipse(circle.adjusted(3.75, 3.75, -3.75, -3.75));
        }
    }

private:
    QString m_hex;
};

// Returns a titled box and hands its layout back through `body`, to which the caller adds the
// controls. `label` is for callers that change the title later.
QWidget *section(const QString &header, QWidget *parent, QVBoxLayout **body,
                 TWSectionLabel **label = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *title = new TWSectionLabel(header, box);
    layout->addWidget(title);
    if (label)
        *label = title;
    *body = layout;
    return box;
}

// A free coroutine with the host passed by value, so the host and the probe live in the
// coroutine's own frame until the listing ends, whatever happens to the function object that
// started it.
QCoro::Task<QStringList> listOllamaModels(CLIInvoke *invoke, std::optional<QString> host,
                                          TallowinKit::Milliseconds timeout)
{
    OllamaCLIProbe probe(*invoke, std::move(host));
    co_return co_await probe.listModels(timeout);
}

} // namespace

AgentEditor::OllamaModels AgentEditor::ollamaCLIModels(CLIInvoke &invoke,
                                                       std::function<std::optional<QString>()> host)
{
    // This lambda is no coroutine, it just starts one. The host is asked for at each call, so a
    // changed host counts from the next listing on. The invoker is held by pointer and must
    // outlive the returned function.
    return [invoke = &invoke, host = std::move(host)](TallowinKit::Milliseconds timeout) {
        return listOllamaModels(invoke, host(), timeout);
    };
}

QString AgentEditor::Target::identity() const
{
    return agent ? agent->agentId : QStringLiteral("new");
}

QList<AgentEditor::Backend> AgentEditor::backends(const ProviderRegistry &providers)
{
    // CLI kinds come first, labelled with their id's first letter in upper case, then the cloud
    // providers by display name. Providers of another kind are left out.
    QList<Backend> list;
    for (const QString &kind : cliBackendKinds())
        list.append({kind, kind.left(1).toUpper() + kind.mid(1)});
    for (const QString &id : providers.providerIds()) {
        const std::optional<ProviderDescriptor> row = providers.find(id);
        if (row && row->kind == ProviderKind::Cloud)
            list.append({row->id, row->displayName});
    }
    return list;
}

const QStringList &AgentEditor::colorPalette()
{
    static const QStringList palette {"#A855F7", "#3B82F6", "#14B8A6", "#F97316", "#EF4444",
                                      "#EC4899", "#22C55E", "#EAB308", "#06B6D4", "#8B5CF6"};
    return palette;
}

bool AgentEditor::takesEffort() const
{
    return !m_catalog.efforts(m_kind).isEmpty();
}

AgentEditor::ModelSection AgentEditor::modelSection(const QString &kind,
                                                    const ProviderRegistry &providers)
{
    // Local model tools are settled before the registry is asked, so they get the Ollama controls
    // even if a provider has the same id.
    if (CodingTools::runsLocalModels(kind))
        return {QStringLiteral("Model"), ModelSection::Control::Ollama, {}, std::nullopt};
    static const QString cloudCaption
        = QStringLiteral("The cloud model to run. Set the API key in Settings \u2192 Models.");
    const std::optional<ProviderDescriptor> row = providers.find(kind);
    if (row && row->kind == ProviderKind::Cloud) {
        // A missing default and an empty one are treated alike: both lead to the wording that asks
        // for a model name.
        const QString model = row->defaultModel.value_or(QString());
        if (!model.isEmpty())
            return {QStringLiteral("Model (optional)"), ModelSection::Control::Text,
                    QStringLiteral("blank = ") + model, cloudCaption};
        return {QStringLiteral("Model"), ModelSection::Control::Text,
                QStringLiteral("model name (required)"), cloudCaption};
    }
    return {QStringLiteral("Model (optional)"), ModelSection::Control::Text,
            QStringLiteral("e.g. opus (blank = the tool\u2019s default)"), std::nullopt};
}

QString AgentEditor::prefillKind(const DiscussionAgent &agent, const ProviderRegistry &providers)
{
    // The first reading that answers wins, in the order CLI, cloud, embedded. An agent that fits
    // none opens with the default tool.
    if (std::optional<QString> kind = agent.cliKind())
        return *kind;
    if (std::optional<QString> kind = agent.cloudProviderKind(providers))
        return *kind;
    if (std::optional<QString> kind = agent.embeddedProviderKind(providers))
        return *kind;
    return CodingTools::defaultKind();
}

AgentEditor::AgentEditor(Target target, ManageAgentsViewModel &vm,
                         const ProviderRegistry &providers, const CLICatalogSource &catalog,
                         OllamaModels ollamaModels, QWidget *parent)
    : QDialog(parent)
    , m_target(std::move(target))
    , m_vm(&vm)
    , m_providers(providers)
    , m_catalog(catalog)
    , m_listOllama(std::move(ollamaModels))
{
    setObjectName(QStringLiteral("settings.agent.editor"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_target.agent ? QStringLiteral("Edit Agent") : QStringLiteral("New Agent"));
    setFixedWidth(fixedWidth);
    // The order matters: building reads the prefilled members, and the refresh updates widgets
    // that must exist by then. The refresh task is dropped on purpose; a QCoro task starts at once
    // and runs on without its handle.
    prefill();
    build();
    refreshOllamaModels();
}

AgentEditor::~AgentEditor() = default;

void AgentEditor::prefill()
{
    // For a new agent the members keep their initial values.
    if (!m_target.agent)
        return;
    const DiscussionAgent &agent = *m_target.agent;
    m_kind = prefillKind(agent, m_providers);
    m_model = agent.model.value_or(QString());
    m_reasoningEffort = agent.reasoningEffort.value_or(QString());
    // An avatar colour that cannot be normalised is replaced by the default, which is then what a
    // save sends.
    m_colorHex = normalizedHexColor(agent.avatarColor).value_or(defaultColor);
}

void AgentEditor::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(16);

    auto *title
        = new TWText(m_target.agent ? QStringLiteral("Edit Agent") : QStringLiteral("New Agent"),
                     Tokens::typeHeadline, Tokens::ink, this);
    root->addWidget(title);

    QVBoxLayout *body = nullptr;
    root->addWidget(section(QStringLiteral("Name"), this, &body));
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("settings.agent.name"));
    m_nameField->setPlaceholderText(QStringLiteral("e.g. Claudine"));
    m_nameField->setText(m_target.agent ? m_target.agent->displayName : QString());
    body->addWidget(m_nameField);
    connect(m_nameField, &QLineEdit::textChanged, this, [this] { updatePrimary(); });

    root->addWidget(section(QStringLiteral("Backend"), this, &body));
    m_backendMenu = new QComboBox(this);
    m_backendMenu->setObjectName(QStringLiteral("settings.agent.backend"));
    for (const Backend &backend : backends(m_providers))
        m_backendMenu->addItem(backend.label, backend.id);
    // A kind the menu does not list gives index -1, so nothing is selected, and `m_kind` keeps the
    // agent's value until the person picks a backend.
    m_backendMenu->setCurrentIndex(m_backendMenu->findData(m_kind));
    body->addWidget(m_backendMenu);
    // `activated` reports the person's picks, not index changes made by code, so setting the index
    // above does not run `setKind`.
    connect(m_backendMenu, &QComboBox::activated, this,
            [this](int index) { setKind(m_backendMenu->itemData(index).toString()); });

    m_modelSection = section(QStringLiteral("Model"), this, &body, &m_modelHeader);
    root->addWidget(m_modelSection);
    m_modelField = new QLineEdit(m_modelSection);
    m_modelField->setObjectName(QStringLiteral("settings.agent.model"));
    m_modelField->setText(m_model);
    body->addWidget(m_modelField);
    // `textEdited` fires for typing and not for `setText`, so filling the field from `m_model`
    // does not write back into it.
    connect(m_modelField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model = text; });
    m_ollamaMenu = new QComboBox(m_modelSection);
    m_ollamaMenu->setObjectName(QStringLiteral("settings.agent.ollamaModel"));
    body->addWidget(m_ollamaMenu);
    connect(m_ollamaMenu, &QComboBox::activated, this, [this](int index) {
        m_model = m_ollamaMenu->itemData(index).toString();
        // The hidden field follows the menu, so it already holds the same model if it is shown
        // later.
        m_modelField->setText(m_model);
    });
    m_ollamaLoader = new TWLoader(TWLoader::Scale::Inline, QStringLiteral("Loading models\u2026"),
                                  Tokens::accent, m_modelSection);
    body->addWidget(m_ollamaLoader);
    m_modelCaption = new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, m_modelSection);
    m_modelCaption->setWordWrap(true);
    body->addWidget(m_modelCaption);

    m_effortSection = section(QStringLiteral("Reasoning Effort (optional)"), this, &body);
    root->addWidget(m_effortSection);
    m_effortMenu = new QComboBox(m_effortSection);
    m_effortMenu->setObjectName(QStringLiteral("settings.agent.effort"));
    body->addWidget(m_effortMenu);
    connect(m_effortMenu, &QComboBox::activated, this,
            [this](int index) { m_reasoningEffort = m_effortMenu->itemData(index).toString(); });
    auto *hint = new TWText(effortHint, Tokens::typeCaption, Tokens::inkSecondary, m_effortSection);
    body->addWidget(hint);

    root->addWidget(section(QStringLiteral("Color"), this, &body));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const QString &hex : colorPalette()) {
        auto *swatch = new ColorSwatch(hex, this);
        // Five to a row: the seventh colour has index 6 and lands in row 1, column 1, counted from
        // 0.
        grid->addWidget(swatch, index / 5, index % 5);
        m_swatches.append(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { setColor(hex); });
        ++index;
    }
    // The empty sixth column takes the spare width, which keeps the swatches together at the left.
    grid->setColumnStretch(5, 1);
    body->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("settings.agent.cancel"));
    // Qt makes push buttons in a dialog auto-default; without this, Enter would press Cancel while
    // it has the focus.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_primary
        = new QPushButton(m_target.agent ? QStringLiteral("Save") : QStringLiteral("Create"), this);
    m_primary->setObjectName(QStringLiteral("settings.agent.save"));
    m_primary->setDefault(true);
    const QColor accent = Tokens::accent.resolve(this);
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                       " padding: 4px 14px; } QPushButton:disabled { background: %2; }")
            .arg(accent.name(), withAlpha(accent, 0.4).name(QColor::HexArgb)));
    buttons->addWidget(m_primary);
    connect(m_primary, &QPushButton::clicked, this, [this] { save(); });
    root->addLayout(buttons);

    // These calls run last because they touch the swatches, sections and primary button made
    // above.
    setColor(m_colorHex);
    updateModelSection();
    updatePrimary();
}

QString AgentEditor::name() const
{
    return m_nameField->text();
}

QString AgentEditor::model() const
{
    return m_model;
}

TWText *AgentEditor::modelHeader() const
{
    return m_modelHeader;
}

bool AgentEditor::canSave() const
{
    // A name of spaces counts as empty. The saving flag also blocks a second request while one is
    // running.
    return !m_nameField->text().trimmed().isEmpty() && !m_saving;
}

void AgentEditor::setKind(const QString &kind)
{
    // The model and effort stay as typed across backends.
    if (kind == m_kind)
        return;
    // Set before the two calls below, since both read the kind from the member.
    m_kind = kind;
    updateModelSection();
    refreshOllamaModels();
}

void AgentEditor::setColor(const QString &hex)
{
    m_colorHex = hex;
    // A click on the chosen swatch toggles it off before `clicked` is sent, and this loop checks
    // it again. The comparison is exact, so a colour outside the palette leaves all swatches
    // unchecked but is still kept for saving.
    for (QAbstractButton *swatch : m_swatches)
        swatch->setChecked(static_cast<ColorSwatch *>(swatch)->hex() == hex);
}

void AgentEditor::updateEffortSection()
{
    // The effort stays as chosen across backends; a value this one does not list is kept.
    const QList<std::pair<QString, QString>> choices
        = m_catalog.effortChoices(m_kind, m_reasoningEffort);
    const QSignalBlocker quiet(m_effortMenu);
    m_effortMenu->clear();
    for (const auto &[value, label] : choices)
        m_effortMenu->addItem(label, value);
    m_effortMenu->setCurrentIndex(m_effortMenu->findData(m_reasoningEffort));
    // Hiding the section does not clear the effort. It is there again when a backend with choices
    // is picked, and saving leaves it out for a backend without efforts.
    m_effortSection->setVisible(!choices.isEmpty());
}

void AgentEditor::updateModelSection()
{
    const ModelSection shown = modelSection(m_kind, m_providers);
    m_modelHeader->setText(shown.header.toUpper());
    updateEffortSection();
    const bool ollama = shown.control == ModelSection::Control::Ollama;
    // A local tool shows one of three things: the loader while listing, the menu once models are
    // known, or the text field when the list came back empty.
    const bool menu = ollama && !m_ollamaLoading && !m_ollamaModels.isEmpty();
    m_ollamaLoader->setVisible(ollama && m_ollamaLoading);
    m_ollamaMenu->setVisible(menu);
    m_modelField->setVisible(!ollama || (!m_ollamaLoading && m_ollamaModels.isEmpty()));
    // Puts the current model back into the field, which may have been hidden while the menu
    // changed it.
    m_modelField->setText(m_model);
    std::optional<QString> caption = shown.caption;
    QString placeholder = shown.placeholder;
    if (ollama) {
        placeholder = QStringLiteral("e.g. llama3.2");
        if (m_ollamaLoading)
            caption.reset();
        else if (menu)
            caption = QStringLiteral("Showing models that support tools or reasoning.");
        else
            caption = QStringLiteral("Ollama offline \u2014 type a model name.");
    }
    m_modelField->setPlaceholderText(placeholder);
    m_modelCaption->setText(caption.value_or(QString()));
    m_modelCaption->setVisible(caption.has_value());
    if (menu)
        updateOllamaMenu();
    // The height follows the sections shown; the width stays fixed.
    adjustSize();
}

void AgentEditor::updateOllamaMenu()
{
    m_ollamaMenu->clear();
    // The default entry carries an empty string, so an empty model selects it in the lookup below.
    m_ollamaMenu->addItem(QStringLiteral("Default (llama3.2)"), QString());
    for (const QString &name : m_ollamaModels)
        m_ollamaMenu->addItem(name, name);
    // Without this extra entry, a model that is not in the list would leave the menu with no
    // selection, although it is still the one that would be saved.
    if (!m_model.isEmpty() && !m_ollamaModels.contains(m_model))
        m_ollamaMenu->addItem(m_model + QStringLiteral(" (not installed)"), m_model);
    m_ollamaMenu->setCurrentIndex(m_ollamaMenu->findData(m_model));
}

void AgentEditor::updatePrimary()
{
    m_primary->setEnabled(canSave());
}

QCoro::Task<> AgentEditor::refreshOllamaModels()
{
    // The old list is dropped so that it cannot show up when the person returns to a local tool;
    // that return lists the models anew.
    if (!CodingTools::runsLocalModels(m_kind)) {
        m_ollamaModels.clear();
        m_ollamaLoading = false;
        updateModelSection();
        co_return;
    }
    // Set and shown before the wait, so the loader is visible while the command runs.
    m_ollamaLoading = true;
    updateModelSection();
    // The dialog can be closed and destroyed during the wait. The guarded pointer turns null then,
    // and the coroutine ends without using a member.
    QPointer<AgentEditor> self(this);
    QStringList models;
    // Without a lister the list stays empty, which leads to the text field just as an empty answer
    // does.
    if (m_listOllama)
        models = co_await m_listOllama(ollamaTimeout);
    if (!self)
        co_return;
    m_ollamaModels = models;
    m_ollamaLoading = false;
    updateModelSection();
}

QCoro::Task<> AgentEditor::save()
{
    if (!canSave() || !m_vm)
        co_return;
    // Raised before the first wait, so a second press finds `canSave` false and the button
    // disabled.
    m_saving = true;
    updatePrimary();
    // Name and model are trimmed into locals before the wait, so typing during the request does
    // not change what is sent.
    const QString name = m_nameField->text().trimmed();
    const QString model = m_model.trimmed();
    const QString effort = takesEffort() ? m_reasoningEffort : QString();
    QPointer<AgentEditor> self(this);
    // The view model is guarded apart from the dialog, since either can go while the request runs.
    QPointer<ManageAgentsViewModel> vm = m_vm;
    bool saved = false;
    if (!m_target.agent) {
        saved = co_await vm->create(name, m_kind, model, m_colorHex, effort);
    } else {
        // A copy, so the request outlives a model that goes while it runs.
        AgentAdminService service = vm->service();
        const APIResult<DiscussionAgent> updated = co_await service.update(
            m_target.agent->agentId, name, m_kind, model, m_colorHex, effort);
        // The list is reloaded before the dialog closes, so the changed agent is fetched again by
        // then. After a failure the message goes to the view model, if it is still there.
        if (updated && vm) {
            co_await vm->load();
            saved = true;
        } else if (vm) {
            vm->setErrorMessage(ManageAgentsViewModel::changeFailedText);
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; after a failure the button works again and the
    // person can retry with the same entries.
    m_saving = false;
    updatePrimary();
    if (saved)
        accept();
}
