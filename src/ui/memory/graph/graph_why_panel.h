#pragma once

#include "foundation/hook.h"
#include "memory/graph/graph_context.h"

#include <QScrollArea>

#include <functional>

class QPushButton;
class QToolButton;
class QVBoxLayout;
class TWStatusPill;
class TWText;

// The side panel that says what the inspected node is and why it is connected: a sentence per
// touching relationship, a warning line for inferred, weak or broken ones, the stored types
// behind "Technical detail", and "Open object" for any node but the root. It holds no model:
// the canvas hands it the node and the graph whenever either changes. Main thread.
class GraphWhyPanel final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;

    explicit GraphWhyPanel(Required<void()> onOpen, QWidget *parent = nullptr);

    void setNode(const GraphNode &node, const GraphContext &graph);

    TWText *titleView() const { return m_title; }
    QToolButton *technicalToggle() const { return m_technicalToggle; }
    QWidget *technicalRows() const { return m_technical; }
    QWidget *whyRows() const { return m_why; }
    QPushButton *openButton() const { return m_open; }

private:
    Required<void()> m_onOpen;
    TWText *m_title;
    TWStatusPill *m_type;
    TWText *m_placeholderNote;
    QWidget *m_why;
    QVBoxLayout *m_whyLayout;
    QToolButton *m_technicalToggle;
    QWidget *m_technical;
    QVBoxLayout *m_technicalLayout;
    QPushButton *m_open;
};
