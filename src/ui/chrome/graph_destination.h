#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class APIClient;
class GraphRoot;
class GraphModeling;
class QLabel;

// The graph destination: with no centre, the object picker ("Choose an object to center the
// graph"), whose pick becomes the centre; with one, the "Centered on" header and the graph around
// it, loaded when it comes on screen. Follows the context's graph root.
class GraphContent final : public QWidget
{
    Q_OBJECT
public:
    // Builds the model for a centre (id, title, type), required; none built shows the graph's
    // empty state.
    using ModelFactory = std::function<std::unique_ptr<GraphModeling>(
        const QString &id, const QString &title, const QString &typeSlug)>;

    GraphContent(GraphRoot &root, APIClient &api, QString workspaceId, ModelFactory makeModel,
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
    ModelFactory m_makeModel;
    QWidget *m_shown = nullptr;
    QLabel *m_header = nullptr;
};

// The graph around one centre: its model's start-up load once per appearance.
class GraphDestination final : public QWidget
{
    Q_OBJECT
public:
    GraphDestination(std::unique_ptr<GraphModeling> model, QWidget *parent = nullptr);
    ~GraphDestination() override;
    GraphModeling &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<GraphModeling> m_model;
};
