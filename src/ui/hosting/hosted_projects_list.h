#pragma once

#include "foundation/hook.h"
#include "hosted_feed_cards.h"
#include "hosting/hosted_wire_records.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class HostedProjectsStore;
class QPushButton;
class TWDialogCenter;
class QVBoxLayout;
class TWStatusPill;
class TWText;

// One project of the list: its name and status pill over its access line, then "Open" and
// "Copy link" while the project is live, and "Details…". Updated through `setProject`.
class HostedProjectRow final : public QWidget
{
    Q_OBJECT
public:
    HostedProjectRow(const HostedProjectDTO &project, QWidget *parent = nullptr);

    void setProject(const HostedProjectDTO &project);
    const HostedProjectDTO &project() const { return m_project; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *detailsButton() const { return m_details; }

Q_SIGNALS:
    void openRequested(const QUrl &url);
    void copyRequested(const QString &link);
    void detailsRequested();

private:
    HostedProjectDTO m_project;
    TWText *m_name;
    TWStatusPill *m_pill;
    TWText *m_access;
    QPushButton *m_open;
    QPushButton *m_copy;
    QPushButton *m_details;
};

// What the list does outside itself: open and copy links, and show a details sheet with its
// confirmations inside it.
struct HostedProjectsListServices
{
    HostedCardActions actions;
    TWDialogCenter &dialogs;
    // Gives a new window its dialog host (the shell's `UIContext::attachWindow`).
    Required<void(QWidget *window)> attachWindow;
};

// The hosted projects of the shared store, one row per project in the store's order, keyed by
// id; no empty text of its own. "Details…" opens the project's details sheet; its Done hands
// the final copy to the store and refreshes it, while closing it any other way changes nothing.
// Main thread.
class HostedProjectsList final : public QWidget
{
    Q_OBJECT
public:
    HostedProjectsList(HostedProjectsStore &store, HostedProjectsListServices services,
                       QWidget *parent = nullptr);

    HostedProjectRow *row(const QString &projectId) const { return m_rows.value(projectId); }
    QList<HostedProjectRow *> rows() const;
    // The project whose details sheet is open.
    const std::optional<HostedProjectDTO> &managing() const { return m_managing; }
    QWidget *detailsSheet() const { return m_sheet; }

    // The sheet's Done: the sheet closes, the store takes the copy and refreshes.
    void closeDetails(const std::optional<HostedProjectDTO> &project);

private:
    void refresh();
    void manage(const QString &projectId);

    HostedProjectsStore &m_store;
    HostedProjectsListServices m_services;
    QVBoxLayout *m_layout;
    QHash<QString, HostedProjectRow *> m_rows;
    std::optional<HostedProjectDTO> m_managing;
    QPointer<QWidget> m_sheet;
};
