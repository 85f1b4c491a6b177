#pragma once

#include "discussion/permission_request.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class HelpLinks;
class PermissionApprovalCenter;
class PermissionApprovalSheet;
class QWidget;
class WorkspaceRosterStore;

// What the presenter does next: nothing, or show `request` (close the sheet when none).
struct PermissionPresentationStep
{
    bool change = false;
    std::optional<PermissionRequest> request;
};

// Holding for setup changes nothing; otherwise the oldest pending request replaces what is
// shown unless both are none or both carry the same id.
PermissionPresentationStep
nextPermissionPresentation(bool holdForSetup, const std::optional<PermissionRequest> &oldest,
                           const std::optional<QString> &presentedId);

// Puts the approval centre's pending requests in front of the person one at a time, oldest
// first, as a sheet over the host window. Each switch lands one event-loop turn after the
// choice; nothing new opens while the host shows its setup.
class PermissionApprovalPresenter final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        PermissionApprovalCenter &center;
        // Names the asking agent.
        const WorkspaceRosterStore &roster;
        HelpLinks &help;
    };

    PermissionApprovalPresenter(Services services, QWidget *host, bool holdForSetup = false);
    ~PermissionApprovalPresenter() override;

    bool holdForSetup() const { return m_holdForSetup; }
    void setHoldForSetup(bool hold);
    const std::optional<PermissionRequest> &presented() const { return m_presented; }
    PermissionApprovalSheet *sheet() const;

    void presentNext();

Q_SIGNALS:
    void presentedChanged();

private:
    QCoro::Task<bool> decide(PermissionRequest request, QString decision,
                             std::optional<QString> reason);
    void present(std::optional<PermissionRequest> request);

    Services m_services;
    QPointer<QWidget> m_host;
    bool m_holdForSetup;
    std::optional<PermissionRequest> m_presented;
    QPointer<PermissionApprovalSheet> m_sheet;
};
