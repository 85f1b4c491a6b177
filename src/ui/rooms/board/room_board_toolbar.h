#pragma once

#include "ui/kit/tokens.h"
#include "ui/rooms/interior/models/room_rules_reach.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class DashboardRouter;
class HelpLinks;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class RecipeEditorSheetOpening;
class OpenRoom;
class RoomLaneRulesPopover;
class RoomRulesStore;
class RoomStepsPicker;
class TWLoader;
class WorkflowRecipeStore;

namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// One of the board toolbar's square buttons: a symbol on a rounded control face with a hairline
// edge, and an optional status dot over its top trailing corner.
class RoomBoardToolbarIcon final : public QAbstractButton
{
    Q_OBJECT
public:
    RoomBoardToolbarIcon(QString symbol, QWidget *parent = nullptr);

    void setDot(std::optional<DynamicColor> dot);
    const std::optional<DynamicColor> &dot() const { return m_dot; }
    QSize sizeHint() const override { return {26, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    std::optional<DynamicColor> m_dot;
};

// The bar over a room's board: the Steps picker, the card search (a toggle that opens a field
// which Escape, its close button or losing focus while blank closes again), a small loader while
// a child board loads, the board rules button with its status dot and popover, and the options
// menu with "Clear board". It keeps nothing of its own: every state is the room's.
class RoomBoardToolbar final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        WorkflowRecipeStore &steps;
        DashboardRouter &router;
        RecipeEditorSheetOpening &recipeEditor;
        const TallowinKit::Clock &clock;
        RoomRulesStore &rulesStore;
        HelpLinks &help;
        RoomRulesReach rules;
    };

    RoomBoardToolbar(OpenRoom &room, Services services, QWidget *parent = nullptr);
    ~RoomBoardToolbar() override;

    // The room's search text with spaces and tabs taken off both ends.
    static QString trimmedSearch(const QString &search);

    RoomStepsPicker *stepsPicker() const { return m_picker; }
    QWidget *searchField() const { return m_searchField; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    QAbstractButton *closeSearchButton() const { return m_closeSearch; }
    RoomBoardToolbarIcon *searchToggle() const { return m_searchToggle; }
    TWLoader *loader() const { return m_loader; }
    RoomBoardToolbarIcon *rulesButton() const { return m_rules; }
    RoomBoardToolbarIcon *optionsButton() const { return m_options; }
    QMenu *optionsMenu() const { return m_optionsMenu; }
    RoomLaneRulesPopover *rulesPopover() const { return m_popover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildSearchField();
    void buildOptions();
    void refresh();
    void refreshRuleStatus();
    void followSteps();
    void followFocus();
    void followRulesOpen();
    void closeSearch();
    void applyColors();

    OpenRoom &m_room;
    Services m_s;
    QHBoxLayout *m_row = nullptr;
    RoomStepsPicker *m_picker = nullptr;
    QString m_pickerScope;
    QWidget *m_searchField = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QAbstractButton *m_closeSearch = nullptr;
    QWidget *m_spacer = nullptr;
    TWLoader *m_loader = nullptr;
    RoomBoardToolbarIcon *m_searchToggle = nullptr;
    RoomBoardToolbarIcon *m_rules = nullptr;
    RoomBoardToolbarIcon *m_options = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QPointer<RoomLaneRulesPopover> m_popover;
};
