/*
 * Fills a settings pane with two parts: groups showing the instructions agents get, and a Manage
 * group with the intake and clear buttons. The constructor builds the fixed widgets once;
 * refresh() sets what depends on the stored profile, at the end of construction and on each change
 * signal from the store. A change of seated personas rebuilds the instruction groups alone.
 * Neither button edits the profile directly: one posts a notification to the hub, the other hands
 * a confirmation to the dialog requester, and the store is cleared when that dialog's primary
 * action runs.
 */
#include "decision_profile_settings_view.h"

#include "app/shell_notifications.h"
#include "memory/decision_profile/user_profile_store.h"
#include "teams/recipe_store.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/settings/settings_primitives.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString emptyText = QStringLiteral(
    "Nothing yet. Answer a short set of questions — about furniture and cooking, not code — and "
    "your agents get a few lines about how you like decisions made: whether to act or ask, how "
    "much detail to report, when to interrupt you.");
// For a profile that has content but yields no directive in any scope, a different state from the
// empty profile above.
const QString middleText
    = QStringLiteral("Nothing, as it turns out — your answers sat close to the middle across the "
                     "board. Agents use their own judgement.");
const QString everyPersona
    = QStringLiteral("Every agent gets these, whatever character it's playing.");

struct ScopeGroupText
{
    QString label;
    QString footnote;
};

// The seated personas matter to the Output case alone, whose footnote may name some of them; the
// other two scopes share one fixed sentence.
ScopeGroupText scopeGroupText(AxisScope scope, const QList<AgentRecipe> &seated)
{
    switch (scope) {
    case AxisScope::Process:
        return {QStringLiteral("About working together"), everyPersona};
    case AxisScope::Communication:
        return {QStringLiteral("About reporting back"), everyPersona};
    case AxisScope::Output:
        return {QStringLiteral("About the work"),
                DecisionProfileSettingsView::outputFootnote(seated)};
    }
    // The switch has no default label, so a compiler can warn when a scope is added without a
    // case. A value outside the cases gets an empty label and footnote.
    return {};
}

// One directive: its text, and where it came from with the lean marker when tentative.
QWidget *directiveRow(const ProfileCompiler::Directive &directive, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("profile.directive.") + decisionAxisName(directive.axis));
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(makeSettingsText(directive.text, Tokens::typeBody, Tokens::ink, row));
    // Stated is the only provenance tested, so every other value reads as "from your answers".
    const QString source = directive.provenance == ProfileCompiler::Provenance::Stated
        ? QStringLiteral("from your slider")
        : QStringLiteral("from your answers");
    // The leading dot separates this marker from the source caption beside it, and it is also part
    // of the spoken text below.
    const QString lean = QStringLiteral("· a lean, not a clear signal");
    auto *caption = new QHBoxLayout;
    caption->setSpacing(8);
    auto *from = makeSettingsText(source, Tokens::typeCaption, Tokens::inkTertiary, row);
    from->setObjectName(QStringLiteral("profile.directive.source"));
    from->setWordWrap(false);
    caption->addWidget(from);
    if (directive.tentative) {
        auto *marker = makeSettingsText(lean, Tokens::typeCaption, Tokens::inkTertiary, row);
        marker->setObjectName(QStringLiteral("profile.directive.lean"));
        marker->setWordWrap(false);
        caption->addWidget(marker);
    }
    // The stretch takes the spare width, so the source and the marker stay together at the leading
    // edge.
    caption->addStretch(1);
    lines->addLayout(caption);
    // Joins the separate labels into one name for assistive technology. A tentative directive from
    // answers ends in "from your answers · a lean, not a clear signal"; a firm one stops after the
    // source.
    const QString spoken = directive.tentative ? source + QLatin1Char(' ') + lean : source;
    row->setAccessibleName(directive.text + QStringLiteral(", ") + spoken);
    return row;
}

// Both empty forms come through here: a labelled group whose only content is one sentence.
SettingsGroup *textGroup(const QString &label, const QString &line, QWidget *parent)
{
    auto *group = new SettingsGroup({.label = label}, parent);
    auto *text = makeSettingsText(line, Tokens::typeBody, Tokens::inkSecondary, group);
    text->setObjectName(QStringLiteral("profile.emptyText"));
    group->addWidget(text);
    return group;
}

} // namespace

QString DecisionProfileSettingsView::outputFootnote(const QList<AgentRecipe> &seated)
{
    // Examples only from the personas this workspace seats, each once; none names no one.
    QStringList examples;
    // Plain names are kept apart from the finished examples because the examples include the role:
    // one name seated under two roles would otherwise be listed twice.
    QStringList names;
    for (const AgentRecipe &persona : seated) {
        const QString name = persona.name.trimmed();
        // A persona without a brief is skipped before its name is recorded, so a later one with
        // the same name and a brief can still be used.
        if (name.isEmpty() || persona.persona.trimmed().isEmpty() || names.contains(name))
            continue;
        names << name;
        const QString role = persona.role.trimmed();
        examples << (role.isEmpty() ? name : name + QStringLiteral(" the ") + role);
        // Seating order decides which two are named; later ones are not looked at.
        if (examples.size() == 2)
            break;
    }
    const QString lead = QStringLiteral("Only agents without a persona get these. A cast agent");
    const QString rest = QStringLiteral("was chosen for how it works, so its own brief wins here.");
    if (examples.isEmpty())
        return lead + QLatin1Char(' ') + rest;
    // With a "Scout" whose role is "researcher" and a "Pixel" without a role, the middle reads "A
    // cast agent — Scout the researcher, Pixel — was chosen for how it works".
    return lead + QStringLiteral(" — ") + examples.join(QStringLiteral(", "))
        + QStringLiteral(" — ") + rest;
}

// The services are held as references, so the store, hub, dialog center and persona reading must
// outlive this view.
DecisionProfileSettingsView::DecisionProfileSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings.profile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new SettingsPane({QStringLiteral("Working style"), SettingsScope::ThisMac,
                               QStringLiteral("What your agents are told about how you work."),
                               std::nullopt, true},
                              this);
    layout->addWidget(m_pane);

    // A container of its own lets rebuildTold() empty and refill the groups without touching the
    // Manage group below it.
    m_told = new QWidget(m_pane);
    m_told->setObjectName(QStringLiteral("profile.told"));
    m_toldLayout = new QVBoxLayout(m_told);
    m_toldLayout->setContentsMargins(0, 0, 0, 0);
    m_toldLayout->setSpacing(24);
    m_pane->addContent(m_told);

    auto *manage = new SettingsGroup(
        {.label = QStringLiteral("Manage"),
         .footnote = QStringLiteral("Answers stay on this computer. A copy of the instructions "
                                    "above is published to your workspace so agents running on "
                                    "other machines can read them too.")},
        m_pane);
    manage->setObjectName(QStringLiteral("profile.manage"));
    auto *buttons = new QWidget(manage);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Created without text because refresh() words it according to whether a profile exists.
    m_intake = new QPushButton(buttons);
    m_intake->setObjectName(QStringLiteral("profile.intake"));
    // Inside a dialog a push button is auto-default, so Enter could trigger it; that is switched
    // off here and for Clear.
    m_intake->setAutoDefault(false);
    m_clear = new QPushButton(QStringLiteral("Clear"), buttons);
    m_clear->setObjectName(QStringLiteral("profile.clear"));
    m_clear->setAutoDefault(false);
    tintSettingsButton(m_clear, Tokens::danger, false);
    row->addWidget(m_intake);
    row->addWidget(m_clear);
    row->addStretch(1);
    manage->addWidget(buttons);
    m_pane->addContent(manage);

    m_clearRequest = new TWDialogRequester(m_services.dialogs, this);
    connect(m_intake, &QPushButton::clicked, this,
            [this] { m_services.hub.post(ShellNotification::openDecisionIntake); });
    connect(m_clear, &QPushButton::clicked, this, &DecisionProfileSettingsView::requestClear);
    connect(&m_services.store, &UserProfileStore::changed, this,
            &DecisionProfileSettingsView::refresh);
    // The footnote's examples follow who is cast.
    connect(&m_services.recipes, &PersonaReading::seatsChanged, this,
            &DecisionProfileSettingsView::rebuildTold);
    // Must stay last: it uses both buttons and the layout of the told container.
    refresh();
}

// True for as long as the requester holds a spec, which requestClear() gives it.
bool DecisionProfileSettingsView::confirmingClear() const
{
    return m_clearRequest->spec().has_value();
}

// With an empty profile the intake button says "Answer the questions" and Clear is hidden, as
// there is nothing to clear.
void DecisionProfileSettingsView::refresh()
{
    const bool empty = m_services.store.profile().isEmpty();
    m_intake->setText(empty ? QStringLiteral("Answer the questions")
                            : QStringLiteral("Retake the questions"));
    m_clear->setVisible(!empty);
    rebuildTold();
}

void DecisionProfileSettingsView::rebuildTold()
{
    // Immediate deletion matters to showTold(), which shows every direct child of the container:
    // an old group still waiting for deferred deletion would be shown again.
    clearLayout(*m_toldLayout, ClearedWidgets::DeleteNow);
    if (m_services.store.profile().isEmpty()) {
        m_toldLayout->addWidget(
            textGroup(QStringLiteral("Every agent is told"), emptyText, m_told));
        return;
    }
    // Can be empty although the profile is not, hence the second check with its own text.
    const auto groups = m_services.store.directivesByScope();
    if (groups.isEmpty()) {
        m_toldLayout->addWidget(textGroup(QStringLiteral("Agents are told"), middleText, m_told));
        showTold();
        return;
    }
    // Groups and the directives in them appear in the order the store returns them.
    for (const UserProfileStore::ScopeGroup &entry : groups) {
        const AxisScope scope = entry.scope;
        const QList<ProfileCompiler::Directive> &directives = entry.directives;
        const ScopeGroupText texts = scopeGroupText(scope, m_services.recipes.seatedPersonas());
        auto *group = new SettingsGroup({.label = texts.label, .footnote = texts.footnote}, m_told);
        group->setObjectName(QStringLiteral("profile.group.") + axisScopeName(scope));
        auto *rows = new QWidget(group);
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const ProfileCompiler::Directive &directive : directives)
            column->addWidget(directiveRow(directive, rows));
        group->addWidget(rows);
        m_toldLayout->addWidget(group);
    }
    showTold();
}

// Direct children are enough, since showing a group also shows the rows inside it that were not
// explicitly hidden.
void DecisionProfileSettingsView::showTold()
{
    // New groups show at once, not at the next turn of the event loop.
    for (QWidget *group : m_told->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        group->show();
}

// Only puts the question. The profile stays as it is until the primary action runs, so cancelling
// needs no handling here.
void DecisionProfileSettingsView::requestClear()
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = clearDialogKey;
    spec.symbol = QStringLiteral("person.crop.circle.badge.questionmark");
    spec.scope = QStringLiteral("Decision profile");
    spec.title = QStringLiteral("Clear your decision profile?");
    spec.body = QStringLiteral(
        "Agents stop being told anything about how you prefer decisions made, and go back to "
        "their own judgement. Running agents keep what they were given until they next wake.");
    spec.primary.title = QStringLiteral("Clear profile");
    // The action captures the store's address rather than this view, so it does not depend on the
    // view still existing when it runs; it does need the store to.
    UserProfileStore *store = &m_services.store;
    spec.primary.perform = [store](const QString &) { store->clear(); };
    spec.cancelTitle = QStringLiteral("Cancel");
    m_clearRequest->setSpec(spec);
}
