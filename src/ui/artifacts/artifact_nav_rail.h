#pragma once

#include "foundation/hook.h"
#include "memory/artifacts/artifact_nav.h"
#include "ui/artifacts/artifact_pages.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QAbstractButton;
class ArtifactNavStore;
class PinnedHeaders;
class FileRowButton;
class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ShimmerClock;
class TWSearchField;
class TWText;

// The files rail beside an object's page, 248 px wide: a filter over the store's files, then its
// error, a loading placeholder, an empty or no-match message, or the room sections (at most 400
// files, whole groups) with the open file highlighted. The sections open with the one holding
// the open file when the first load lands, and keep the person's choice after that; any filter
// text opens them all. It only reads the store. Main thread; built once.
class ArtifactNavRail final : public ArtifactFilesRail
{
    Q_OBJECT
public:
    static constexpr int railWidth = 248;
    static inline const QString emptyText
        = QStringLiteral("Files your team produces show up here, grouped by room.");
    static inline const QString noMatchText = QStringLiteral("No file matches that.");
    static inline const QString unfiledToolTip = QStringLiteral("Files no room has attached");

    ArtifactNavStore &store() const { return m_store; }

    ArtifactNavRail(ArtifactNavStore &store, QString selectedID,
                    Required<void(const QString &objectId)> onSelect, ShimmerClock &shimmer,
                    QWidget *parent = nullptr);

    static QString fileIcon(const ArtifactRef &ref);

    // The file now open beside the rail.
    void setSelectedID(const QString &objectId) override;
    void setQuery(const QString &query);
    // Opens or closes a section by group id.
    void toggle(const QString &groupId);

    const QSet<QString> &expanded() const { return m_expanded; }
    TWSearchField *filterField() const { return m_filter; }
    QStackedWidget *states() const { return m_states; }
    TWText *message() const { return m_message; }
    QWidget *loading() const { return m_loading; }
    QScrollArea *list() const { return m_list; }
    // Keeps the room headers in sight while their files scroll.
    const PinnedHeaders &pinnedHeaders() const { return *m_pins; }
    // The row of a listed file, nullptr when it is not listed.
    FileRowButton *row(const QString &objectId) const { return m_rows.value(objectId); }
    // The header of a shown section.
    QAbstractButton *sectionHeader(const QString &groupId) const;
    TWText *capNote() const { return m_capNote; }

private:
    QWidget *buildLoading();
    void seedExpansion();
    void refresh();
    void rebuildSections(const QList<ArtifactNav::Group> &groups);
    void refreshSections();

    ArtifactNavStore &m_store;
    QString m_selectedID;
    Required<void(const QString &)> m_onSelect;
    ShimmerClock &m_shimmer;
    QString m_query;
    QSet<QString> m_expanded;
    bool m_didSeedExpansion = false;

    TWSearchField *m_filter = nullptr;
    QStackedWidget *m_states = nullptr;
    QWidget *m_messagePage = nullptr;
    TWText *m_message = nullptr;
    QWidget *m_loading = nullptr;
    QScrollArea *m_list = nullptr;
    PinnedHeaders *m_pins = nullptr;
    // What the sections were last built from.
    std::optional<QList<ArtifactNav::Group>> m_shownGroups;
    struct Section
    {
        QString id;
        QAbstractButton *header;
        class TWSymbolView *chevron;
        QWidget *body;
    };
    QList<Section> m_sections;
    QHash<QString, FileRowButton *> m_rows;
    TWText *m_capNote = nullptr;
};
