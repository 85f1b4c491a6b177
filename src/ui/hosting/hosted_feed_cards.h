#pragma once

#include "hosted_cards.h"

#include "foundation/hook.h"
#include "hosting/hosted_publish_center.h"

#include <QUrl>
#include <QWidget>

class HostedProjectsStore;
class QLabel;
class QPushButton;
class QStackedLayout;
class TWLoader;
class TWText;

// What both cards do outside themselves: open a link in the browser (only https links reach
// it) and put text on the clipboard.
struct HostedCardActions
{
    Required<void(const QUrl &)> openLink;
    Required<void(const QString &)> copyText;
};

// The program's actions: the desktop's browser and the system clipboard.
HostedCardActions desktopHostedCardActions();

// An agent's publish request under its message: the project's name over the request's state,
// and one action (publish, open, or a spinner while work runs). Shown only while hosting is
// offered; once shown it hands the request to the centre, which may publish it by itself.
// Follows the centre and the store through setters. Main thread.
class HostedRequestCard final : public QWidget
{
    Q_OBJECT
public:
    HostedRequestCard(HostedFeedRequest request, HostedProjectsStore &store,
                      HostedPublishCenter &center, HostedCardActions actions,
                      QWidget *parent = nullptr);

    // The second line for a state and the requested visibility.
    static QString statusLine(const HostedPublishCenter::RequestState &state,
                              HostedVisibility requested);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void considerOnce();

    HostedFeedRequest m_request;
    HostedProjectsStore &m_store;
    HostedPublishCenter &m_center;
    HostedCardActions m_actions;
    bool m_considered = false;
    TWText *m_status;
    QStackedLayout *m_action;
    TWLoader *m_loader;
    QPushButton *m_open;
    QPushButton *m_publish;
};

// A publish receipt: the project's name with a "Live" pill, its link, and buttons to copy the
// link or open the project. Shown only for a link on the policy's hosting domain. Main thread.
class HostedReceiptCard final : public QWidget
{
    Q_OBJECT
public:
    HostedReceiptCard(HostedProjectReceiptStamp receipt, HostedProjectsStore &store,
                      HostedCardActions actions, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    HostedProjectReceiptStamp m_receipt;
    HostedProjectsStore &m_store;
    HostedCardActions m_actions;
    QPushButton *m_copy;
};

// The cards a message row shows, over the program's store and centre.
class HostedFeedCards final : public HostedCards
{
public:
    HostedFeedCards(HostedProjectsStore &store, HostedPublishCenter &center,
                    HostedCardActions actions);

    QWidget *requestCard(const HostedFeedRequest &request) override;
    QWidget *receiptCard(const HostedProjectReceiptStamp &receipt) override;

private:
    HostedProjectsStore &m_store;
    HostedPublishCenter &m_center;
    HostedCardActions m_actions;
};
