#pragma once

#include "foundation/hook.h"
#include "memory/artifacts/artifact_nav.h"
#include "ui/artifacts/artifact_screen_services.h"

#include <QWidget>

#include <functional>
#include <optional>

class APIClient;
class ArtifactNavStore;
class PinnedHeaders;
class DashboardRouter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TWEmptyState;
class TWErrorState;
class TWPageHero;
class TWSearchField;
class TWText;

// The Files page: every file the agents produced in the workspace, by room, over a store of its
// own (reloaded each time it shows). A room another screen left in the router scopes it (the
// chip clears the scope), a filter narrows it by file name, and at most 400 files in whole
// groups are drawn. Rows show the author when the roster or the persona store knows them, open
// the file through `onOpen` and offer "Report this as a bug". Main thread; built once per
// workspace.
class FilesDestination final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Everything your team has made");
    static inline const QString lede = QStringLiteral(
        "Every file an agent produced, kept with the room that made it. Open one to see its "
        "revisions and who wrote them.");
    static inline const QString quietEyebrow = QStringLiteral("Your team's work");

    FilesDestination(APIClient &api, QString workspaceId, DashboardRouter &router,
                     const ArtifactScreenServices &services,
                     Required<void(const QString &objectId)> onOpen, QWidget *parent = nullptr);
    ~FilesDestination() override;

    ArtifactNavStore &store() const { return *m_store; }
    const std::optional<QString> &roomScope() const { return m_roomScope; }
    const QString &query() const { return m_query; }

    // "12 files, 3 rooms" over the groups in scope (never the filter); quiet while loading or
    // empty.
    static QString eyebrowText(const QList<ArtifactNav::Group> &groups, bool isLoading,
                               const std::optional<QString> &roomScope);
    // "Room: " and the scoped room's name, "One room" when no group has it.
    static QString chipLabel(const QList<ArtifactNav::Group> &groups, const QString &roomScope);
    QList<ArtifactNav::Group> visibleGroups() const;

    // Takes the room the router holds for this page, once.
    void adoptPendingRoomScope();
    void clearRoomScope();
    void setQuery(const QString &query);
    void refreshFiles();

    TWPageHero *hero() const { return m_hero; }
    QPushButton *roomChip() const { return m_chip; }
    TWSearchField *filterField() const { return m_filter; }
    QStackedWidget *states() const { return m_states; }
    TWErrorState *errorState() const { return m_error; }
    // The empty state on show, nullptr when none is.
    TWEmptyState *emptyState() const;
    QScrollArea *list() const { return m_list; }
    // Keeps the room headers in sight while their files scroll.
    const PinnedHeaders &pinnedHeaders() const { return *m_pins; }
    TWText *capNote() const { return m_capNote; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildToolbar();
    void refresh();
    void rebuildList(const QList<ArtifactNav::Group> &groups);
    QWidget *buildRow(const ArtifactNav::File &file, QWidget *parent);
    TWEmptyState *makeEmpty(const QString &symbol, const QString &title, const QString &message,
                            const QString &name);

    QString m_workspaceId;
    DashboardRouter &m_router;
    const ArtifactScreenServices &m_services;
    Required<void(const QString &)> m_onOpen;
    ArtifactNavStore *m_store;
    QString m_query;
    std::optional<QString> m_roomScope;

    TWPageHero *m_hero = nullptr;
    QPushButton *m_chip = nullptr;
    TWSearchField *m_filter = nullptr;
    QStackedWidget *m_states = nullptr;
    TWErrorState *m_error = nullptr;
    QWidget *m_loading = nullptr;
    TWEmptyState *m_roomEmpty = nullptr;
    TWEmptyState *m_noMatch = nullptr;
    TWEmptyState *m_noFiles = nullptr;
    QScrollArea *m_list = nullptr;
    PinnedHeaders *m_pins = nullptr;
    std::optional<QList<ArtifactNav::Group>> m_listed;
    TWText *m_capNote = nullptr;
};
