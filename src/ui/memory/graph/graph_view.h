#pragma once

#include "foundation/hook.h"
#include "ui/memory/memory_names.h"

#include <QWidget>

#include <functional>

class GraphCanvas;
class GraphTreeView;
class GraphViewModel;
class LinkObjectSheet;
class QPushButton;
class QStackedWidget;
class TWEmptyState;
class TWErrorState;
class TWSegmentedControl;
class TWText;

// The graph destination's screen over its model: "Building graph", the failure with Refresh, the
// empty state that invites a link, or the loaded graph with its header (title, count, "Link",
// Map/List), the notes box with "Show more connections", and the map or the list. The
// destination loads the model each time it comes on screen; Refresh and a relationship made in
// the link sheet load it again. Main thread.
class GraphView final : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Canvas, List };

    // Its nodes and link sheet name objects as every memory screen does, through `names`.
    GraphView(GraphViewModel &model, MemoryNames names,
              Required<void(const QString &)> onOpenObject, QWidget *parent = nullptr);
    ~GraphView() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // Presents the link sheet for the root.
    void showLink();

    GraphViewModel &model() const { return m_model; }
    QWidget *currentPhaseView() const;
    TWText *titleView() const { return m_title; }
    TWText *countView() const { return m_count; }
    QWidget *notesBox() const { return m_notes; }
    QPushButton *showMoreButton() const { return m_showMore; }
    QPushButton *linkButton() const { return m_link; }
    TWSegmentedControl *modeControl() const { return m_modeControl; }
    TWEmptyState *emptyState() const { return m_empty; }
    TWErrorState *errorState() const { return m_error; }
    GraphCanvas *canvas() const { return m_canvas; }
    GraphTreeView *list() const { return m_list; }
    LinkObjectSheet *linkSheet() const { return m_linkSheet; }

private:
    QWidget *buildLoaded();
    void render();
    void closeLink();

    GraphViewModel &m_model;
    MemoryNames m_names;
    Required<void(const QString &)> m_onOpenObject;
    Mode m_mode = Mode::Canvas;
    QStackedWidget *m_phases;
    QWidget *m_loading;
    TWErrorState *m_error;
    TWEmptyState *m_empty;
    QWidget *m_loaded;
    TWText *m_title = nullptr;
    TWText *m_count = nullptr;
    QPushButton *m_link = nullptr;
    TWSegmentedControl *m_modeControl = nullptr;
    QWidget *m_notes = nullptr;
    QList<QWidget *> m_noteLines;
    QPushButton *m_showMore = nullptr;
    QStackedWidget *m_content = nullptr;
    GraphCanvas *m_canvas = nullptr;
    GraphTreeView *m_list = nullptr;
    LinkObjectSheet *m_linkSheet = nullptr;
};
