#pragma once

#include "foundation/hook.h"
#include "ui/settings/reset/factory_reset_view.h"
#include "ui/settings/reset/onboarding_replay.h"

#include <QWidget>

#include <optional>

class APIClient;
class FactoryResetRunner;
class QPushButton;
class RecipeStore;
class RoomsSettingsView;
class SettingsRow;
class SettingsStore;
class UserDefaults;
class WorkspaceSession;
class WorkspaceSettingsView;

// The Reset pane: every way to undo things, least destructive first — onboarding again and the
// on-device cache, the workspace's discussions, the rooms' settings and rooms (with a selected
// workspace), and last the factory reset. The two "done" notes live as long as the
// pane; both buttons stay enabled and repeat their action.
class ResetSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        WorkspaceSession &workspaces;
        SettingsStore &store;
        APIClient &api;
        // None while no workspace is selected; the rooms block shows only with one.
        std::optional<QString> workspaceId;
        RecipeStore &recipes;
        UserDefaults &defaults;
        OnboardingReplay onboarding;
        Required<void()> onClearCache;
        // The factory reset's runner and what runs a plan on it.
        FactoryResetRunner &resetRunner;
        Required<QCoro::Task<>(FactoryResetPlan plan)> onFactoryReset;
    };

    explicit ResetSettingsView(Inputs inputs, QWidget *parent = nullptr);

    QPushButton *onboardingButton() const { return m_onboarding; }
    QPushButton *clearCacheButton() const { return m_clearCache; }
    SettingsRow *onboardingRow() const { return m_onboardingRow; }
    SettingsRow *cacheRow() const { return m_cacheRow; }
    WorkspaceSettingsView *workspace() const { return m_workspace; }
    // None without a selected workspace.
    RoomsSettingsView *rooms() const { return m_rooms; }
    FactoryResetView *factoryReset() const { return m_factoryReset; }

private:
    QWidget *buildOnThisComputer(const Inputs &inputs, QWidget *parent);
    QWidget *buildFactoryReset(const Inputs &inputs, QWidget *parent);

    SettingsRow *m_onboardingRow = nullptr;
    SettingsRow *m_cacheRow = nullptr;
    QPushButton *m_onboarding = nullptr;
    QPushButton *m_clearCache = nullptr;
    WorkspaceSettingsView *m_workspace = nullptr;
    RoomsSettingsView *m_rooms = nullptr;
    FactoryResetView *m_factoryReset = nullptr;
    OnboardingReplay m_replay;
};
