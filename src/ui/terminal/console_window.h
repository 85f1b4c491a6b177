#pragma once

#include "agents/terminal/terminal_launch_request.h"
#include "foundation/hook.h"

#include <QWidget>

#include <functional>

// A "Console" window, one per launch request: a free terminal pane for the request. The pane
// view comes from a factory the terminal work provides; without one the window says so.
class ConsoleWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {880, 560};
    static constexpr QSize minimumContentSize {680, 440};

    // None made (the default) shows that panes are not available.
    using ViewFactory = Hook<QWidget *(const TerminalLaunchRequest &, QWidget *parent)>;

    ConsoleWindow(TerminalLaunchRequest request, const ViewFactory &factory,
                  QWidget *parent = nullptr);

    const TerminalLaunchRequest &request() const { return m_request; }

private:
    TerminalLaunchRequest m_request;
};
