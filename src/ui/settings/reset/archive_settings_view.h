#pragma once

#include "ui/settings/reset/archive_view_model.h"

#include <QPointer>
#include <QWidget>

class APIClient;
class QHBoxLayout;
class QListWidget;
class QPushButton;
class ShimmerClock;
class TWLoader;
class TWText;
class TypedConfirmSheet;
namespace TallowinKit {
class Clock;
}

// The Archive pane: what the workspace has archived, filtered by type, restored or deleted for
// good as a selection. It owns its model and loads the first page each time it comes on screen.
class ArchiveSettingsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    // Its rows name what they hold as every memory screen does, through `names`.
    ArchiveSettingsView(APIClient &api, const QString &workspaceId, const TallowinKit::Clock &clock,
                        ShimmerClock &shimmer, ObjectNames names, QWidget *parent = nullptr);

    ArchiveViewModel &model() { return m_model; }
    // The permanent-delete confirmation while it is shown.
    TypedConfirmSheet *purgeSheet() const;
    QListWidget *list() const { return m_list; }
    QWidget *chips() const { return m_chips; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildChips();
    void rebuildList();
    void refreshSelection();
    void refreshStatus();
    void refreshIcons();
    void openPurgeSheet();
    QCoro::Task<> runPurge();

    ArchiveViewModel m_model;
    const TallowinKit::Clock &m_clock;
    ObjectNames m_names;
    QStringList m_chipTypes;
    bool m_syncingSelection = false;

    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    TWText *m_stateError;
    QWidget *m_skeleton;
    TWText *m_empty;
    QWidget *m_listColumn;
    QListWidget *m_list;
    QPushButton *m_loadMore;
    TWLoader *m_loadingMore;
    QWidget *m_selectedGroup;
    QPushButton *m_restore;
    QPushButton *m_purge;
    TWText *m_selectedCount;
    TWText *m_lastResult;
    QWidget *m_error;
    TWText *m_errorText;
    QPointer<TypedConfirmSheet> m_purgeSheet;
};
