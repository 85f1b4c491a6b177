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
#include "roster.h"
#include "started_program.h"
#include "ui/shell/tallowin_app.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

class ProgramWithClaude : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspace = seedSelectedWorkspace(*cloud,
                                          {{{"id", "agt_claude"},
                                            {"agent_id", "claude"},
                                            {"display_name", "Claude"},
                                            {"kind", "claude"},
                                            {"model", "claude-haiku-4-5-20251001"},
                                            {"avatar_color", "#A855F7"},
                                            {"created_at", "2026-03-01T12:00:00Z"}}});
        app = startProgram(cloud->baseUrl());
    }

    void TearDown() override
    {
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
    }

    DiscussionAgent claude() const
    {
        return *DiscussionAgent::fromJson(
            cloud->state().area<LocalCloud::Roster>().workspaces.value(workspace).agents.first());
    }

    FakeCliFolder cli;
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString workspace;
    std::unique_ptr<TallowinApp> app;
};

} // namespace TestSupport
