#pragma once

#include "cloud_calls.h"
#include "hook_answers.h"

#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>

// One hook of an AI tool: the hook word the helper passed and the tool's JSON on standard input
// in, one JSON answer out. A permission hook asks the workspace, where the approvals answer it
// (the person, or the approval mode), and waits for that decision; every other hook has nothing
// to add. Nothing is ever allowed without a decision: a failed call or a request that expired
// hands the question to the tool's own prompt.
class HookRun : public QObject
{
public:
    struct Options
    {
        QString hookWord;
        // "tallowin.prefs.approvalMode" as the pane passed it; "off" leaves every question to
        // the tool.
        QString approvalMode;
        // The gate probe's harmless request: answered at once, never posted.
        bool gateProbe = false;
        std::chrono::milliseconds pollEvery {500};
        // Under Claude Code's 600 s hook limit.
        std::chrono::milliseconds waitLimit {590'000};
    };
    using Answer = std::function<void(const QJsonObject &answer)>;

    HookRun(CloudCalls &cloud, TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
            Options options, Answer answer, QObject *parent = nullptr);

    void start(const QByteArray &input);

private:
    void finish(HookAnswers::Verdict verdict, const QString &reason = {});
    QCoro::Task<> pollAfter(std::chrono::milliseconds delay);
    void poll();

    CloudCalls &m_cloud;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    Options m_options;
    Answer m_answer;
    QString m_event;
    QString m_requestId;
    TallowinKit::Milliseconds m_askedAt {0};
    bool m_answered = false;
};
