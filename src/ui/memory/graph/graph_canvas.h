#pragma once

#include "foundation/hook.h"
#include "memory/graph/graph_layout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class GraphViewModel;
class GraphWhyPanel;
class QToolButton;

// The graph's map: the radial layout drawn on one custom-painted surface (edges, then a chip per
// node), zoomed by pinch and the overlaid buttons, panned by dragging, walked with the arrow keys,
// with the why-connected panel of the inspected node beside it. It writes only the model's focus;
// zoom, pan and the inspected node are its own. The drawing is hidden from assistive technology
// (the depth list says the same); the buttons and the panel are not. Main thread.
class GraphCanvas final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 2.5;
    static constexpr double zoomStep = 0.25;
    static constexpr int dragDistance = 10;
    static constexpr int chipMaximumWidth = 160;

    GraphCanvas(GraphViewModel &model, Required<void(const QString &)> onOpenObject,
                bool reduceMotion, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    double committedZoom() const { return m_committedZoom; }
    QSizeF pan() const { return m_pan; }
    const std::optional<QString> &inspectedNodeId() const { return m_inspectedNodeId; }
    // The map's transform at its present size, zoom and pan.
    GraphMapTransform transform() const;
    // Where a node's chip is drawn on the map, unscaled by the focus; none for an unknown id.
    std::optional<QRectF> chipRect(const QString &nodeId) const;
    // The scale the chip is drawn at: 1.06 for the focused one unless motion is reduced.
    double chipScale(const QString &nodeId) const;

    QWidget *map() const;
    GraphWhyPanel *whyPanel() const { return m_panel; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QToolButton *resetZoomButton() const { return m_resetZoom; }
    QToolButton *zoomInButton() const { return m_zoomIn; }

    void select(const QString &nodeId);
    void moveFocus(int delta);

private:
    class Map;
    friend class Map;

    void setCommittedZoom(double zoom);
    void refreshPanel();
    QSizeF chipSize(const GraphNode &node) const;

    GraphViewModel &m_model;
    Required<void(const QString &)> m_onOpenObject;
    const bool m_reduceMotion;
    double m_zoom = 1;
    double m_committedZoom = 1;
    QSizeF m_pan {0, 0};
    QSizeF m_committedPan {0, 0};
    std::optional<QString> m_inspectedNodeId;
    Map *m_map;
    GraphWhyPanel *m_panel;
    QToolButton *m_zoomOut;
    QToolButton *m_resetZoom;
    QToolButton *m_zoomIn;
};
