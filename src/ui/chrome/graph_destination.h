#pragma once

#include "foundation/hook.h"
#include "ui/memory/memory_names.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class APIClient;
class GraphRoot;
class GraphModeling;
class QLabel;

// The graph around one centre: the model the destination loads once per appearance and the
// screen shown over it (which the destination owns; it is deleted before the model).
struct GraphScreen
{
    std::unique_ptr<GraphModeling> model;
    QWidget *view;
};

// The graph destination: with no centre, the object picker ("Choose an object to center the
// graph"), whose pick becomes the centre; with one, the "Centered on" header and the graph around
// it, loaded when it comes on screen. Follows the context's graph root.
class GraphContent final : public QWidget
{
    Q_OBJECT
public:
    // Builds the model and screen for a centre (id, title, type) in a workspace; the screen's
    // opened objects go to `onOpenObject`.
    using ScreenFactory = std::function<GraphScreen(const QString &workspaceId, const QString &id,
                                                    const QString &title, const QString &typeSlug,
                                                    Required<void(const QString &)> onOpenObject)>;

    GraphContent(GraphRoot &root, APIClient &api, QString workspaceId, MemoryNames names,
                 ScreenFactory makeScreen, Required<void(const QString &)> onOpenObject,
                 QWidget *parent = nullptr);
    ~GraphContent() override;

    // "Centered on " and the title, or "object" without one.
    static QString centeredOnText(const QString &title);
    QLabel *header() const { return m_header; }

private:
    void render();

    GraphRoot &m_root;
    APIClient &m_api;
    const QString m_workspaceId;
    MemoryNames m_names;
    ScreenFactory m_makeScreen;
    Required<void(const QString &)> m_onOpenObject;
    QWidget *m_shown = nullptr;
    QLabel *m_header = nullptr;
};

// The graph around one centre: its screen, and its model's load once per appearance.
class GraphDestination final : public QWidget
{
    Q_OBJECT
public:
    GraphDestination(GraphScreen screen, QWidget *parent = nullptr);
    ~GraphDestination() override;
    GraphModeling &model() { return *m_model; }
    QWidget *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<GraphModeling> m_model;
    QWidget *m_view;
};
