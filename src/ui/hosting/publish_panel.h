#pragma once

#include "publish_sheet.h"

#include "hosting/hosted_publish_center.h"

#include <QPointer>
#include <QWidget>

class TWText;

// The small "Publish" window around a request's publish sheet: a tool window, one at a time,
// that refuses to close while its coordinator prepares, uploads or activates. Its line under
// the name follows the coordinator's phase. Main thread.
class PublishPanelWindow final : public QWidget
{
    Q_OBJECT
public:
    PublishPanelWindow(HostedPublishCenter &center, HostedPublishCenter::Session &session,
                       PublishSheets &sheets, QWidget *parent = nullptr);

    // The line for a coordinator's phase.
    static QString phaseLine(const PublishCoordinator::Phase &phase, const InspectedBuild &build);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();

    HostedPublishCenter &m_center;
    HostedPublishCenter::Session &m_session;
    TWText *m_phase;
    bool m_closed = false;
};

// The centre's handle on the window; letting go of it takes the window away.
class PublishPanel final : public HostedPublishCenter::Panel
{
public:
    explicit PublishPanel(PublishPanelWindow *window)
        : m_window(window)
    { }
    ~PublishPanel() override;

    void bringForward() override;
    void close() override;
    PublishPanelWindow *window() const { return m_window; }

private:
    QPointer<PublishPanelWindow> m_window;
};

// The shell's maker of the centre's panels over the hosting views' sheets.
HostedPublishCenter::PanelMaker publishPanelMaker(HostedPublishCenter &center,
                                                  PublishSheets &sheets);
