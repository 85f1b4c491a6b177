#pragma once

#include "ui/memory/memory_names.h"

#include "tallowin_kit/clock.h"
#include "ui/kit/status_views.h"

#include <QDialog>
#include <QSet>
#include <QWidget>

#include <functional>

class CollectionDetailViewModel;
class CollectionRowsModel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ShimmerClock;
class TWErrorState;
class TWText;

// A panel of the collection's page: one of its blocks shown at a time, sized to that block (a
// stacked widget would take the tallest), so the page scrolls over what is really there.
class CollectionPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionPanel(QWidget *parent = nullptr);

    void addWidget(QWidget *page);
    void setCurrentWidget(QWidget *page);
    QWidget *currentWidget() const { return m_current; }

private:
    QWidget *m_current = nullptr;
};

// The rename sheet: a window-modal dialog 420 wide with the name field and Cancel / Save. Save
// is enabled while the name, trimmed of spaces and tabs, is not empty. Built once.
class RenameCollectionSheet final : public QDialog
{
    Q_OBJECT
public:
    explicit RenameCollectionSheet(QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // Save or Return with a name that is not blank; the sheet has closed.
    void committed(const QString &name);

private:
    void commit();

    QLineEdit *m_name;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

// One collection's page, pushed over the Collections screen: a scroll area with the header
// (skeleton, failure, or the name, description, object count, privacy signal, view-only note and
// "Rename"), the undo banner, the recent activity, the members (selectable and removable only
// while the overview allows editing membership) and the related collections. Each showing loads
// all four panels; each failed panel's Refresh reloads it alone. Built once; the model's signals
// update it.
class CollectionDetailView final : public QWidget
{
    Q_OBJECT
public:
    CollectionDetailView(CollectionDetailViewModel &model,
                         std::function<void(const QString &objectId)> openObject,
                         std::function<void(const QString &collectionId)> openCollection,
                         const PrivacySignal &privacySignal, const TallowinKit::Clock &clock,
                         ShimmerClock &shimmer, MemoryNames names, QWidget *parent = nullptr);

    CollectionDetailViewModel &model() const { return m_model; }
    // The collection's name once its overview loaded, else "Collection".
    QString title() const;
    CollectionPanel *header() const { return m_header; }
    QPushButton *renameButton() const { return m_rename; }
    TWText *viewOnlyNote() const { return m_viewOnly; }
    QWidget *undoBanner() const { return m_banner; }
    QPushButton *undoButton() const { return m_undo; }
    CollectionPanel *activityPanel() const { return m_activity; }
    CollectionPanel *membersPanel() const { return m_members; }
    QListView *memberList() const { return m_memberList; }
    QPushButton *removeButton() const { return m_remove; }
    QWidget *relatedSection() const { return m_related; }
    RenameCollectionSheet *renameSheet() const { return m_sheet; }
    const QSet<QString> &selectedMembers() const { return m_selected; }

    void beginRename();
    void removeSelected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader(const PrivacySignal &privacySignal, ShimmerClock &shimmer);
    QWidget *buildBanner();
    QWidget *buildActivity(ShimmerClock &shimmer);
    QWidget *buildMembers(ShimmerClock &shimmer);
    QWidget *buildRelated();
    void refreshOverview();
    void refreshBanner();
    void refreshActivity();
    void refreshMembers();
    void refreshRelated();
    void refreshPermissions();
    void showMemberMenu(const QPoint &at);
    bool canEditMembership() const;

    CollectionDetailViewModel &m_model;
    std::function<void(const QString &)> m_openObject;
    std::function<void(const QString &)> m_openCollection;
    const TallowinKit::Clock &m_clock;
    MemoryNames m_names;
    CollectionRowsModel *m_memberRows;
    QSet<QString> m_selected;
    bool m_syncingSelection = false;

    QScrollArea *m_scroll = nullptr;
    CollectionPanel *m_header = nullptr;
    QWidget *m_headerLoading = nullptr;
    TWErrorState *m_headerFailed = nullptr;
    QWidget *m_headerLoaded = nullptr;
    TWText *m_name = nullptr;
    TWText *m_description = nullptr;
    TWText *m_count = nullptr;
    TWText *m_viewOnly = nullptr;
    QPushButton *m_rename = nullptr;
    QWidget *m_banner = nullptr;
    TWText *m_bannerText = nullptr;
    QPushButton *m_undo = nullptr;
    CollectionPanel *m_activity = nullptr;
    QWidget *m_activityLoading = nullptr;
    TWErrorState *m_activityFailed = nullptr;
    QWidget *m_activityEmpty = nullptr;
    QWidget *m_activityRows = nullptr;
    QVBoxLayout *m_activityRowsLayout = nullptr;
    CollectionPanel *m_members = nullptr;
    QWidget *m_membersLoading = nullptr;
    TWErrorState *m_membersFailed = nullptr;
    QWidget *m_membersEmpty = nullptr;
    QListView *m_memberList = nullptr;
    QPushButton *m_remove = nullptr;
    QWidget *m_related = nullptr;
    QVBoxLayout *m_relatedRows = nullptr;
    RenameCollectionSheet *m_sheet = nullptr;
};
