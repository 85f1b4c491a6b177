/*
 * Edits the model, connection, version and reasoning effort of a persona draft. A user's choice
 * reaches one of the select methods or switchConnection(), which alters a copy of the draft and
 * passes it to commit(); that stores it, brings the controls up to date through refresh() and
 * emits draftEdited. setDraft() and changes in the catalog or readiness store also lead to
 * refresh(), but emit nothing. refresh() only reads the draft, so a setting the current lists do
 * not offer stays in it. Models, versions and efforts are looked up for the draft's effective
 * kind, so switching the connection can change what is offered.
 */
#include "ui/teams/add_agent/agent_model_fields.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_readiness_store.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/persona_readiness.h"
#include "teams/personas/add_agent.h"
#include "teams/personas/model_ladder.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

namespace Contract = TallowinKit::CoordinationContract;

QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QWidget *column(int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget;
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

// Items replaced without announcing a choice; the entry whose data equals `selected` is shown.
void fill(QComboBox *box, const QList<std::pair<QString, QString>> &entries,
          const QString &selected, int dividerAfter = -1)
{
    const QSignalBlocker quiet(box);
    box->clear();
    for (qsizetype at = 0; at < entries.size(); ++at) {
        box->addItem(entries.at(at).second, entries.at(at).first);
        // The separator takes a row of its own: with dividerAfter 0, entries A, B and C land on
        // rows 0, 2 and 3. Selection therefore goes by the item's data, not by its position in the
        // entries.
        if (at == dividerAfter)
            box->insertSeparator(box->count());
    }
    // findData() gives -1 for an unknown value, which leaves the box showing no item.
    box->setCurrentIndex(box->findData(selected));
}

} // namespace

AgentModelFields::AgentModelFields(const AgentRecipe &draft, CLICatalogStore &catalog,
                                   const CLIReadinessStore &readiness, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_catalog(catalog)
    , m_readiness(readiness)
    , m_model(new QComboBox)
    , m_connection(new QComboBox)
    , m_managed(new TWText(QStringLiteral("Reasoning is managed by this model."),
                           Tokens::typeCallout, Tokens::inkTertiary))
    , m_hint(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
    , m_advanced(new QToolButton)
    , m_version(new QComboBox)
    , m_custom(new QLineEdit)
    , m_exact(new QComboBox)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    QVBoxLayout *modelColumn;
    QWidget *modelBox = column(4, &modelColumn);
    modelColumn->addWidget(
        new TWText(QStringLiteral("Model"), Tokens::typeCaption, Tokens::inkSecondary));
    m_model->setObjectName(QStringLiteral("addagent.model"));
    m_model->setAccessibleName(QStringLiteral("Model"));
    m_model->setMaximumWidth(320);
    m_model->setMinimumWidth(220);
    modelColumn->addWidget(m_model, 0, Qt::AlignLeft);
    auto *via = new QHBoxLayout;
    via->setSpacing(8);
    via->addWidget(new TWText(QStringLiteral("via"), Tokens::typeCaption, Tokens::inkTertiary));
    m_connection->setObjectName(QStringLiteral("addagent.connection"));
    m_connection->setAccessibleName(QStringLiteral("Runs through"));
    m_connection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    via->addWidget(m_connection);
    via->addStretch(1);
    modelColumn->addLayout(via);
    outer->addWidget(modelBox);

    // The column is kept as a member because rebuildReasoning() inserts its control later, at
    // index 2: after the label (0) and the managed note (1), and before the hint.
    m_reasoningBox = column(4, &m_reasoningColumn);
    m_reasoningColumn->addWidget(
        new TWText(QStringLiteral("Reasoning"), Tokens::typeCaption, Tokens::inkSecondary));
    m_reasoningColumn->addWidget(m_managed);
    m_hint->setObjectName(QStringLiteral("addagent.reasoningHint"));
    m_hint->setWordWrap(true);
    m_reasoningColumn->addWidget(m_hint);
    outer->addWidget(m_reasoningBox);

    m_advanced->setObjectName(QStringLiteral("addagent.advanced"));
    m_advanced->setText(QStringLiteral("Advanced"));
    m_advanced->setAutoRaise(true);
    m_advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advanced->setArrowType(Qt::RightArrow);
    m_advanced->setFont(kitFont(Tokens::typeCallout));
    outer->addWidget(m_advanced, 0, Qt::AlignLeft);

    QVBoxLayout *advancedColumn;
    m_advancedBox = column(8, &advancedColumn);
    advancedColumn->setContentsMargins(0, 8, 0, 0);
    QVBoxLayout *versionColumn;
    m_versionRow = column(4, &versionColumn);
    versionColumn->addWidget(
        new TWText(QStringLiteral("Version"), Tokens::typeCaption, Tokens::inkSecondary));
    m_version->setObjectName(QStringLiteral("addagent.version"));
    m_version->setAccessibleName(QStringLiteral("Version"));
    m_version->setMaximumWidth(320);
    m_version->setMinimumWidth(220);
    versionColumn->addWidget(m_version, 0, Qt::AlignLeft);
    advancedColumn->addWidget(m_versionRow);
    m_custom->setObjectName(QStringLiteral("addagent.customModel"));
    m_custom->setPlaceholderText(QStringLiteral("Custom model id"));
    m_custom->setAccessibleName(QStringLiteral("Custom model id"));
    m_custom->setMaximumWidth(320);
    advancedColumn->addWidget(m_custom);
    QVBoxLayout *exactColumn;
    m_exactRow = column(4, &exactColumn);
    exactColumn->addWidget(new TWText(QStringLiteral("Exact reasoning value"), Tokens::typeCaption,
                                      Tokens::inkSecondary));
    m_exact->setObjectName(QStringLiteral("addagent.exactReasoning"));
    m_exact->setAccessibleName(QStringLiteral("Exact reasoning value"));
    m_exact->setMaximumWidth(320);
    m_exact->setMinimumWidth(220);
    exactColumn->addWidget(m_exact, 0, Qt::AlignLeft);
    advancedColumn->addWidget(m_exactRow);
    outer->addWidget(m_advancedBox);
    outer->addStretch(1);

    // activated fires for a user's choice only, not for setCurrentIndex(), so refilling a box does
    // not count as picking.
    connect(m_model, &QComboBox::activated, this,
            [this](int index) { selectModel(m_model->itemData(index).toString()); });
    connect(m_connection, &QComboBox::activated, this,
            [this](int index) { switchConnection(m_connection->itemData(index).toString()); });
    connect(m_version, &QComboBox::activated, this,
            [this](int index) { selectVersion(m_version->itemData(index).toString()); });
    connect(m_exact, &QComboBox::activated, this,
            [this](int index) { selectEffort(m_exact->itemData(index).toString()); });
    connect(m_advanced, &QToolButton::clicked, this, [this] { setShowAdvanced(!m_showAdvanced); });
    // The typed id is taken whole, on Return or on leaving the field: taking it per keystroke
    // would turn a prefix that names a catalog family into that family's version mid-word.
    connect(m_custom, &QLineEdit::editingFinished, this, &AgentModelFields::commitCustomModel);
    connect(&m_catalog, &CLICatalogStore::catalogChanged, this, &AgentModelFields::refresh);
    connect(&m_catalog, &CLICatalogStore::liveModelsChanged, this, &AgentModelFields::refresh);
    connect(&m_readiness, &CLIReadinessStore::readinessChanged, this, &AgentModelFields::refresh);
    refresh();
}

QStringList AgentModelFields::effortIds() const
{
    return m_catalog.effortIds(effectiveKind());
}

// The value the model box stands on: the family when the draft follows one, else the plain model
// id. A draft with family "x" and preferred id "x-2" selects "x".
QString AgentModelFields::modelSelection() const
{
    const std::optional<QString> &family = m_draft.model.family;
    return family && !family->isEmpty() ? *family : m_draft.model.prefers;
}

QString AgentModelFields::versionSelection() const
{
    const ModelSpec &model = m_draft.model;
    // A missing or empty version reads as "latest", the same value refresh() gives the first entry
    // of the version box.
    if (model.family && model.version && !model.version->isEmpty())
        return *model.version;
    return QStringLiteral("latest");
}

QStringList AgentModelFields::connectionChoices()
{
    QStringList choices;
    for (const QString &kind : Contract::cliAgentKinds())
        if (!Contract::isServerHostedKind(kind))
            choices << kind;
    for (const QString &provider : Contract::inferenceProviders())
        // The on-device model is no connection a persona is cast to.
        if (provider != QLatin1String("embedded") && !Contract::isServerHostedKind(provider))
            choices << provider;
    return choices;
}

QString AgentModelFields::connectionLabel(const QString &kind) const
{
    const QString name = clientDisplayName(kind);
    // The state only changes the label; the connection can still be chosen. Every other case shows
    // the bare name.
    switch (PersonaReadiness::toolAvailability(kind, m_readiness.readiness()).kase) {
    case PersonaAvailability::Case::NeedsInstall:
        return name + QStringLiteral(" \u2014 not installed");
    case PersonaAvailability::Case::NeedsSignIn:
        return name + QStringLiteral(" \u2014 sign-in needed");
    default:
        return name;
    }
}

void AgentModelFields::selectModel(const QString &value)
{
    AgentRecipe edited = m_draft;
    const QList<CLICatalogOption> versions = m_catalog.catalog().versions(value, effectiveKind());
    // A value with versions in the catalog is a family. If "x" lists "x-2" and "x-1", the draft
    // gets family "x", version "latest" and preferred id "x-2".
    if (!versions.isEmpty()) {
        edited.model.prefers = versions.first().id;
        edited.model.family = value;
        edited.model.version = QStringLiteral("latest");
    } else {
        // A plain id must clear the family too, or modelSelection() would go on showing the old
        // one.
        edited.model.prefers = value;
        edited.model.family.reset();
        edited.model.version.reset();
    }
    commit(edited);
}

void AgentModelFields::switchConnection(const QString &kind)
{
    commit(switchedToKind(m_draft, kind));
}

void AgentModelFields::selectVersion(const QString &version)
{
    AgentRecipe edited = m_draft;
    edited.model = applyingChoice(m_draft.model, version);
    commit(edited);
}

void AgentModelFields::selectEffort(const QString &effort)
{
    AgentRecipe edited = m_draft;
    edited.reasoningEffort = effort;
    commit(edited);
}

void AgentModelFields::setShowAdvanced(bool open)
{
    m_showAdvanced = open;
    m_advanced->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_advancedBox->setVisible(open);
}

void AgentModelFields::setDraft(const AgentRecipe &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    refresh();
}

void AgentModelFields::commit(const AgentRecipe &draft)
{
    // The box the user touched may already show a choice that left the draft as it was, so it is
    // set back to the draft without announcing an edit.
    if (draft == m_draft) {
        refresh();
        return;
    }
    m_draft = draft;
    refresh();
    Q_EMIT draftEdited(m_draft);
}

void AgentModelFields::commitCustomModel()
{
    // editingFinished can also come when an untouched field loses focus. Taking its text then
    // could turn a family choice into a plain id: with family "x" and "x-2" in the field,
    // selectModel() would drop the family unless "x-2" is itself one.
    if (m_custom->text() != m_draft.model.prefers)
        selectModel(m_custom->text());
}

void AgentModelFields::rebuildReasoning(const QStringList &levels)
{
    // Picking a level comes back here through commit() while the control is still emitting
    // segmentPressed. Unchanged levels return early, so the sending control is not deleted in the
    // middle of its signal, and it keeps its keyboard focus.
    if (m_reasoning && levels == m_levels)
        return;
    delete m_reasoning;
    m_reasoning = nullptr;
    m_levels = levels;
    if (levels.isEmpty())
        return;
    QList<TWSegmentedControl::Segment> segments;
    for (const QString &level : levels)
        segments.append({level, capitalised(level)});
    m_reasoning
        = new TWSegmentedControl(segments, m_draft.reasoningEffort, QStringLiteral("Reasoning"));
    m_reasoning->setObjectName(QStringLiteral("addagent.reasoning"));
    m_reasoning->setMaximumWidth(320);
    // 96 per level up to the maximum: two levels ask for 192, three for 288, and four would be 384
    // but stop at 320.
    m_reasoning->setMinimumWidth(std::min<int>(320, 96 * levels.size()));
    m_reasoningColumn->insertWidget(2, m_reasoning, 0, Qt::AlignLeft);
    connect(m_reasoning, &TWSegmentedControl::segmentPressed, this,
            [this](const QVariant &value) { selectEffort(value.toString()); });
}

void AgentModelFields::refresh()
{
    const QString kind = effectiveKind();
    // Live models are requested once per change of kind. The kind is remembered before the call
    // because liveModelsChanged runs refresh() again, and an unrecorded kind would request once
    // more.
    if (kind != m_loadedKind) {
        m_loadedKind = kind;
        m_catalog.loadLiveModels(kind);
    }

    QList<std::pair<QString, QString>> models {{QString(), QStringLiteral("Default")}};
    bool listed = false;
    const QString selection = modelSelection();
    for (const CLICatalogOption &option : m_catalog.models(kind)) {
        models.append({option.id, option.label});
        listed = listed || option.id == selection;
    }
    // A model the catalog does not list is added as its own entry, so "my-model" shows as
    // "my-model (custom)" instead of an empty box.
    if (!selection.isEmpty() && !listed)
        models.append({selection, selection + QStringLiteral(" (custom)")});
    fill(m_model, models, selection);

    QList<std::pair<QString, QString>> connections;
    for (const QString &choice : connectionChoices())
        connections.append({choice, connectionLabel(choice)});
    fill(m_connection, connections, kind);

    const QStringList efforts = effortIds();
    // Two lists are at work: the efforts decide whether reasoning can be set at all, the levels
    // which segments are shown. With efforts but no levels, the control is absent while the hint
    // and the exact value row remain.
    const QStringList levels = AddAgent::offeredEfforts(efforts);
    m_managed->setVisible(efforts.isEmpty());
    rebuildReasoning(efforts.isEmpty() ? QStringList() : levels);
    m_hint->setVisible(!efforts.isEmpty());
    if (m_reasoning) {
        // A reused control may still show the previous effort; a new one already has the current
        // one. Signals are held so that aligning it does not announce a choice.
        const QSignalBlocker quiet(m_reasoning);
        m_reasoning->setSelection(m_draft.reasoningEffort);
    }
    const QString &effort = m_draft.reasoningEffort;
    // The descriptive texts need the level to be offered. An effort of "high" that is not among
    // the levels falls through to "Current setting: High", as does any value not named here; an
    // empty effort reads as the app's default.
    if (effort == QLatin1String("low") && levels.contains(effort))
        m_hint->setText(QStringLiteral("Less reasoning effort for straightforward tasks."));
    else if (effort == QLatin1String("medium") && levels.contains(effort))
        m_hint->setText(QStringLiteral("A balanced starting point."));
    else if (effort == QLatin1String("high") && levels.contains(effort))
        m_hint->setText(QStringLiteral("More reasoning effort for difficult tasks."));
    else
        m_hint->setText(
            QStringLiteral("Current setting: ")
            + (effort.isEmpty() ? QStringLiteral("the app\u2019s default") : capitalised(effort))
            + QStringLiteral(". Kept as it is unless you pick a level."));

    const std::optional<QString> &family = m_draft.model.family;
    // Versions are looked up only for a draft that follows a family; when there are none, the row
    // is hidden and the box keeps its old entries unseen.
    const QList<CLICatalogOption> versions = family && !family->isEmpty()
        ? m_catalog.catalog().versions(*family, kind)
        : QList<CLICatalogOption>();
    m_versionRow->setVisible(!versions.isEmpty());
    if (!versions.isEmpty()) {
        QList<std::pair<QString, QString>> entries {
            {QStringLiteral("latest"), latestChoiceLabel(versions.first().label)}};
        for (const CLICatalogOption &version : versions)
            entries.append({version.id, version.label});
        fill(m_version, entries, versionSelection(), 0);
    }
    // Text being typed is left alone while the field has focus, since a refresh from the catalog
    // can arrive in the middle of it.
    if (!m_custom->hasFocus() && m_custom->text() != m_draft.model.prefers)
        m_custom->setText(m_draft.model.prefers);

    m_exactRow->setVisible(!efforts.isEmpty());
    if (!efforts.isEmpty())
        fill(m_exact, m_catalog.effortChoices(kind, effort), effort);
    m_advancedBox->setVisible(m_showAdvanced);
}
