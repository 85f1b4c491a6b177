#pragma once

#include "ui/kit/first_run_overlay_state.h"

#include "tallowin_kit/clock.h"

#include <QDateTime>

#include <optional>

// The process-wide first-run card flags: each card writes its own as it shows and hides, and
// onboarding's replay raises the epoch that restarts the first-conversation guide. Memory only;
// the windowing composition root owns the one instance. Main thread.
class FirstRunOverlays final : public FirstRunOverlayState
{
    Q_OBJECT
public:
    explicit FirstRunOverlays(const TallowinKit::Clock &clock, QObject *parent = nullptr);

    bool firstDeployVisible() const override { return m_firstDeployVisible; }
    bool firstConversationVisible() const override { return m_firstConversationVisible; }
    int conversationReplayEpoch() const override { return m_epoch; }

    void setFirstDeployVisible(bool visible);
    void setFirstConversationVisible(bool visible);
    // "Run onboarding": the guide starts over.
    void raiseConversationReplayEpoch();

    // The instant a teammate's last-seen time is compared with: taken on the clock at its first
    // read in the run, never changed after.
    QDateTime guideReferenceInstant();

private:
    const TallowinKit::Clock &m_clock;
    bool m_firstDeployVisible = false;
    bool m_firstConversationVisible = false;
    int m_epoch = 0;
    std::optional<QDateTime> m_reference;
};
