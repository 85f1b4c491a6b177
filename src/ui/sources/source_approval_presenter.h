#pragma once

#include "installers/sources/sources_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

class SourceApprovalSheet;

// Brings up the plan a sources model shows for the person's approval in the one approval sheet
// (`SourceApprovalSheet`), over the window of its host, while it is active: approving applies the
// plan through the model (a failure stays in the sheet), and Cancel, Escape or closing drops the
// plan so the next one comes up. Going inactive takes the sheet away and leaves its plan waiting.
// The Connections list holds one while it is on screen, the setup wizard one while its sheet
// shows; while both are active, the first to show the plans keeps them until it goes inactive.
// Main thread.
class SourceApprovalPresenter final : public QObject
{
    Q_OBJECT
public:
    // `host` is the widget whose window the sheet is modal over; `developmentBuild` puts the
    // development build's warning in a repair sheet.
    SourceApprovalPresenter(SourcesViewModel &model, QWidget *host, bool developmentBuild,
                            QObject *parent = nullptr);
    ~SourceApprovalPresenter() override;

    // Follows another workspace's model.
    void setModel(SourcesViewModel &model);
    // Shows the sheet over another widget's window from now on.
    void setHost(QWidget *host);
    void setActive(bool active);
    bool active() const { return m_active; }
    // The sheet while one shows.
    SourceApprovalSheet *sheet() const;

private:
    void follow();
    void update();
    void closeSheet();
    void dropSheet();
    QCoro::Task<> approve(QPointer<SourceApprovalSheet> sheet, bool revoke);

    QPointer<SourcesViewModel> m_model;
    QPointer<QWidget> m_host;
    bool m_developmentBuild = false;
    bool m_active = false;
    QPointer<SourceApprovalSheet> m_sheet;
};
