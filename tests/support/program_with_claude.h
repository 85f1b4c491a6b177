#pragma once

// The running program against the stand-in, its selected workspace listing one Claude agent and
// the fake coding tools on the login shell's PATH. Every agent pane still live is ended after
// the test.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "discussion/discussion_agent.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "roster.h"
#include "ui/shell/tallowin_app.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

class ProgramWithClaude : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = {{{"id", "agt_claude"},
                                                        {"agent_id", "claude"},
                                                        {"display_name", "Claude"},
                                                        {"kind", "claude"},
                                                        {"model", "claude-haiku-4-5-20251001"},
                                                        {"avatar_color", "#A855F7"},
                                                        {"created_at", "2026-03-01T12:00:00Z"}}},
                                            .welcome = Welcome::Ahead}));
        startProgram(startOptions());
    }

    // How the program starts (a fixture whose tests sign out keeps keyring items of its own).
    virtual Start startOptions() const { return {}; }

    void TearDown() override
    {
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        }
        ProgramTest::TearDown();
    }

    DiscussionAgent claude() const
    {
        return *DiscussionAgent::fromJson(
            cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).agents.first());
    }

    FakeCliFolder cli;
};

} // namespace TestSupport
