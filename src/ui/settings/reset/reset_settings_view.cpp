/*
 * Assembles the pane once, in the constructor, and has no refresh of its own: the blocks carry
 * their own state, and the two local buttons just rewrite their row's description when clicked.
 * What depends on the selected workspace is read here a single time, so another selection needs a
 * new pane. The services in Inputs are held by reference, for instance through m_replay, and must
 * outlive the view.
 */
#include "reset_settings_view.h"

#include "api/workspace_session.h"
#include "app/settings/settings_store.h"
#include "rooms_settings_view.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/workspace_settings_view.h"

#include <QPushButton>
#include <QVBoxLayout>

ResetSettingsView::ResetSettingsView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_replay(inputs.onboarding)
{
    setObjectName(QStringLiteral("settings.pane.reset"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane(
        {QStringLiteral("Reset"), SettingsScope::Workspace,
         QStringLiteral("Undo things, in order of how much they destroy."), std::nullopt, true},
        this);
    layout->addWidget(pane);

    pane->addContent(buildOnThisComputer(inputs, pane));
    m_workspace = new WorkspaceSettingsView(inputs.workspaces, inputs.store,
                                            WorkspaceSettingsView::Mode::ResetOnly, pane);
    pane->addContent(m_workspace);
    if (inputs.workspaceId) {
        // The handler below captures this pointer rather than inputs, which is a parameter and
        // gone once the constructor returns.
        SettingsStore *store = &inputs.store;
        // The true asks for the embedded form, so the rooms block adds no second pane frame inside
        // this one.
        m_rooms = new RoomsSettingsView(inputs.api, *inputs.workspaceId, store->capabilities(),
                                        true, inputs.recipes, inputs.defaults, pane);
        RoomsSettingsView *rooms = m_rooms;
        // With rooms as the context object the connection ends with that view; the capabilities
        // are read afresh at each signal.
        connect(store, &SettingsStore::capabilitiesChanged, rooms,
                [rooms, store] { rooms->setCapabilities(store->capabilities()); });
        pane->addContent(m_rooms);
    }
    pane->addContent(buildFactoryReset(inputs, pane));
}

QWidget *ResetSettingsView::buildOnThisComputer(const Inputs &inputs, QWidget *parent)
{
    auto *group
        = new SettingsGroup({QStringLiteral("On this computer"), std::nullopt, nullptr}, parent);

    m_onboarding = new QPushButton(QStringLiteral("Run onboarding"));
    m_onboarding->setObjectName(QStringLiteral("settings.resetOnboarding"));
    m_onboarding->setAutoDefault(false);
    m_onboardingRow = new SettingsRow(
        QStringLiteral("Onboarding"),
        QStringLiteral("Runs the setup checklist again from the first step, and brings back the "
                       "first-Deploy guide and the working-style invite. Nothing is deleted and "
                       "your answers are kept."),
        false, m_onboarding, group);
    group->addWidget(m_onboardingRow);
    SettingsRow *onboardingRow = m_onboardingRow;
    connect(m_onboarding, &QPushButton::clicked, this, [this, onboardingRow] {
        m_replay.run();
        onboardingRow->setDescription(QStringLiteral(
            "Running. The checklist opens at step one; the guides are armed again."));
    });

    m_clearCache = new QPushButton(QStringLiteral("Clear cache"));
    m_clearCache->setObjectName(QStringLiteral("settings.resetClearCache"));
    m_clearCache->setAutoDefault(false);
    m_cacheRow = new SettingsRow(
        QStringLiteral("Cached workspace data"),
        QStringLiteral("Removes only the on-device cache. Your workspace and its memory stay in "
                       "the cloud."),
        true, m_clearCache, group);
    group->addWidget(m_cacheRow);
    // A copy, which the click handler copies again, because the button outlives the inputs
    // reference.
    const Required<void()> clear = inputs.onClearCache;
    SettingsRow *cacheRow = m_cacheRow;
    connect(m_clearCache, &QPushButton::clicked, this, [clear, cacheRow] {
        clear();
        cacheRow->setDescription(QStringLiteral("Cleared. It refills as you use the app."));
    });
    return group;
}

QWidget *ResetSettingsView::buildFactoryReset(const Inputs &inputs, QWidget *parent)
{
    // Without a selection the factory reset gets no name at all rather than an empty one, so the
    // two cases stay distinct.
    const std::optional<WorkspaceDTO> &selected = inputs.workspaces.selected();
    m_factoryReset = new FactoryResetView(selected ? std::optional(selected->name) : std::nullopt,
                                          inputs.onFactoryReset, inputs.resetRunner, parent);
    return m_factoryReset;
}
