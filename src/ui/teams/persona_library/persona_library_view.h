#pragma once

#include "teams/persona_reading.h"
#include "ui/kit/controls.h"
#include "ui/teams/persona_library/models/persona_library_controller.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class AgentInspectorView;
class CLIReadinessStore;
class PersonaReading;
class QDialog;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class TWDialogCenter;
class TWDialogRequester;
class TWLoader;
class TWStatusPill;
class TWText;

// One line of the Agents pane: avatar, name with its catalog tag, subtitle, a status dot with
// where the entry works, and its options menu. A click selects it.
class PersonaLibraryRow final : public QAbstractButton
{
    Q_OBJECT
public:
    PersonaLibraryRow(const AgentRosterEntry &entry, const PersonaReading &recipes,
                      QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QToolButton *optionsButton() const { return m_options; }
    const AgentRosterEntry &entry() const { return m_entry; }
    TWText *whereText() const { return m_where; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Where the agent works: a column of its own in a wide row, under the name in a narrow one,
    // so that the name keeps its room.
    void placeStatus();

    AgentRosterEntry m_entry;
    bool m_selected = false;
    QHBoxLayout *m_line;
    QVBoxLayout *m_texts;
    QWidget *m_status;
    TWText *m_where;
    QToolButton *m_options;
};

// The Settings "Agents" pane over its controller: provider and status tabs, the add and more
// menus, the search field, the list with its empty texts, the inspector of the selected entry,
// the five dialogs and the four sheets. Built once; `refresh` updates it from the controller.
class PersonaLibraryView final : public QWidget
{
    Q_OBJECT
public:
    // How the sheets are made; the pane opens and closes them from its controller's state.
    struct Sheets
    {
        CLICatalogStore &catalog;
        const CLIReadinessStore &readiness;
        // The agent editor for an agent row or a new agent; it calls `onClose` when done.
        Required<QDialog *(const std::optional<DiscussionAgent> &target, ManageAgentsViewModel &vm,
                           std::function<void()> onClose, QWidget *window)>
            agentEditor;
        // The community gallery.
        Required<QWidget *(QWidget *window)> community;
        // The local coordinator sheet over the pane's agents.
        Required<QDialog *(ManageAgentsViewModel &vm, std::function<void()> onClose,
                           QWidget *window)>
            localCoordinator;
    };

    static constexpr int searchWidth = 220;
    static constexpr int inspectorWidth = 264;

    PersonaLibraryView(PersonaLibraryController &controller, TWDialogCenter &dialogs, Sheets sheets,
                       QWidget *parent = nullptr);
    ~PersonaLibraryView() override;

    PersonaLibraryController &controller() const { return m_controller; }
    TWPillTabs *providerTabs() const { return m_providerTabs; }
    TWPillTabs *statusTabs() const { return m_statusTabs; }
    TWSearchField *searchField() const { return m_search; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *moreButton() const { return m_more; }
    QList<PersonaLibraryRow *> rows() const { return m_rows; }
    TWText *emptyText() const { return m_empty; }
    AgentInspectorView *inspector() const { return m_inspector; }
    QPointer<QDialog> openSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildProviderRow();
    QWidget *buildStatusRow();
    QWidget *buildList();
    void buildDialogs();
    void refresh();
    void refreshTabs();
    void refreshRows();
    void refreshInspector();
    void refreshDialogs();
    void refreshSheets();
    QMenu *rowMenu(const AgentRosterEntry &entry, QWidget *parent);
    void fillLibraryMenu(QMenu *menu, const QList<LibraryMenuItem> &items);

    PersonaLibraryController &m_controller;
    Sheets m_sheets;
    QWidget *m_providerHolder;
    QHBoxLayout *m_providerSlot;
    TWPillTabs *m_providerTabs = nullptr;
    QList<TWPillTabs::Item> m_providerItems;
    QHBoxLayout *m_statusSlot;
    TWPillTabs *m_statusTabs = nullptr;
    PersonaLibraryEntries::StatusCounts m_counts;
    TWSearchField *m_search;
    QToolButton *m_add;
    QToolButton *m_more;
    QScrollArea *m_scroll;
    QVBoxLayout *m_listColumn;
    TWLoader *m_loader;
    TWText *m_empty;
    QList<PersonaLibraryRow *> m_rows;
    QList<QWidget *> m_dividers;
    QList<AgentRosterEntry> m_shownEntries;
    QHBoxLayout *m_bodyRow;
    AgentInspectorView *m_inspector = nullptr;
    std::optional<AgentRosterEntry> m_inspected;
    // The five dialogs and whether each is posted.
    struct Dialog
    {
        TWDialogRequester *requester = nullptr;
        std::function<std::optional<TWDialogSpec>()> spec;
        std::function<void()> dismissed;
        bool posted = false;
    };
    std::array<Dialog, 5> m_dialogs;
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_community;
    bool m_sheetIsEditor = false;
    bool m_refreshing = false;
};
