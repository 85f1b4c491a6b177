#pragma once

#include "api/artifact_ref.h"
#include "foundation/hook.h"
#include "memory/artifacts/object_artifact.h"
#include "ui/artifacts/edit_object_sheet.h"
#include "ui/kit/dialog_spec.h"
#include "ui/memory/object_page_services.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ArtifactFileView;
struct MemoryObjectDetailDTO;
class LinkObjectSheet;
class ObjectContextTab;
class ObjectDetailViewModel;
class QAbstractButton;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TWDialogRequester;
class SelectableTextView;
class TWEmptyState;
class TWText;
class TWErrorState;
class TWSegmentedControl;

// The page of one workspace object in the object pane. A file (type exactly "artifact") shows
// its tabs — File (the file page with its trust warnings and "Details"), Discussion (the
// object's own conversation, built anew each time it shows) and, once it has relationships,
// Context — with the actions menu (Edit, View graph, Delete); anything else says where it lives,
// with the same menu. It loads its model each time it comes on screen, asks before a deletion
// and tells of a refused one as kit dialogs, and puts a discussed excerpt in the composer of the
// first related room, or of its own conversation. Built once; the model's signals only update
// it. Main thread.
class ObjectDetailView final : public QWidget
{
    Q_OBJECT
public:
    using Tab = ObjectArtifact::Tab;
    using Services = ObjectPageServices;

    // Where the page's requests go (the pane's navigation).
    struct Actions
    {
        Required<void(const QString &objectId)> onOpenRelated;
        Required<void(const QString &objectId)> onViewGraph;
        Required<void(const QString &roomId)> onOpenRoom;
    };

    static inline const QString notFoundTitle = QStringLiteral("This object isn't here anymore.");

    ObjectDetailView(ObjectDetailViewModel &model, Services services, Actions actions,
                     QWidget *parent = nullptr);
    ~ObjectDetailView() override;

    // File and Discussion, and Context once something is connected.
    static QList<Tab> tabsFor(qint64 connectedCount);
    // "File", "Discussion", "Context".
    static QString tabLabel(Tab tab);
    static TWDialogSpec deleteConfirmation(std::function<void()> onDelete);
    static TWDialogSpec failureNotice(const QString &text);

    ObjectDetailViewModel &model() const { return m_model; }
    Tab selectedTab() const { return m_selectedTab; }
    void selectTab(Tab tab);
    // The quote goes to the first related room's composer (opened through `onOpenRoom`), else to
    // this object's, whose Discussion tab then shows.
    void discussExcerpt(const QString &excerpt, const ArtifactRef &ref);
    // The link sheet for the loaded object (the context tab's "Link").
    void showLinkSheet();

    QStackedWidget *phases() const { return m_phases; }
    TWSegmentedControl *tabControl() const { return m_tabControl; }
    QToolButton *actionsButton() const { return m_actionsButton; }
    QMenu *actionsMenu() const { return m_actionsMenu; }
    ArtifactFileView *fileView() const { return m_fileView; }
    const QList<QAbstractButton *> &trustRows() const { return m_trustRows; }
    QPushButton *detailsToggle() const { return m_details; }
    QWidget *provenanceRows() const { return m_provenance; }
    ObjectContextTab *contextTab() const { return m_context; }
    // The conversation while the Discussion tab shows.
    QWidget *discussion() const { return m_discussion.data(); }
    LinkObjectSheet *linkSheet() const;
    // The correction sheet for the loaded object (the actions menu's "Edit"); it closes once the
    // model saved the correction.
    void showEditSheet();
    EditObjectSheet *editSheet() const { return m_editSheet; }
    // The content's "body" when it is text, else empty.
    static QString editableBody(const MemoryObjectDetailDTO &object);
    // The page of an object that is no file: its title, where it lives and its text, with the
    // same actions menu.
    QWidget *notAFilePage() const { return m_notAFile; }
    QToolButton *noticeActionsButton() const { return m_noticeActionsButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFilePage();
    QWidget *buildTopBar();
    QToolButton *makeActionsButton(QWidget *parent);
    QWidget *buildNoticePage();
    QWidget *buildFileTab();
    QWidget *buildProvenance(QWidget *parent);
    void refreshPhase();
    void refreshRelationships();
    void refreshTabControl();
    void refreshTrustRows();
    void refreshProvenanceRows();
    void showSelectedTab();
    void closeLinkSheet();
    QCoro::Task<> saveCorrection(QString title, QString body);
    void closeEditSheet();

    ObjectDetailViewModel &m_model;
    Services m_services;
    Actions m_actions;
    Tab m_selectedTab = Tab::Overview;
    QList<Tab> m_tabs;
    std::optional<ArtifactRef> m_ref;

    QStackedWidget *m_phases = nullptr;
    QWidget *m_skeleton = nullptr;
    TWErrorState *m_failed = nullptr;
    TWEmptyState *m_notFound = nullptr;
    QWidget *m_notAFile = nullptr;
    TWText *m_noticeTitle = nullptr;
    TWText *m_notice = nullptr;
    SelectableTextView *m_noticeText = nullptr;
    QToolButton *m_noticeActionsButton = nullptr;
    QWidget *m_filePage = nullptr;
    QWidget *m_topBar = nullptr;
    TWSegmentedControl *m_tabControl = nullptr;
    QToolButton *m_actionsButton = nullptr;
    QMenu *m_actionsMenu = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    QWidget *m_fileTab = nullptr;
    QWidget *m_discussionTab = nullptr;
    QWidget *m_contextPage = nullptr;
    ArtifactFileView *m_fileView = nullptr;
    QVBoxLayout *m_trustColumn = nullptr;
    QList<QAbstractButton *> m_trustRows;
    QPushButton *m_details = nullptr;
    QWidget *m_provenance = nullptr;
    ObjectContextTab *m_context = nullptr;
    QPointer<QWidget> m_discussion;
    QPointer<LinkObjectSheet> m_linkSheet;
    QPointer<EditObjectSheet> m_editSheet;
    TWDialogRequester *m_deleteRequest = nullptr;
    TWDialogRequester *m_noticeRequest = nullptr;
};
