#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The object at the centre of the graph view; equal when all three fields are.
struct GraphRootSelection
{
    QString id;
    QString title;
    QString typeSlug;
    bool operator==(const GraphRootSelection &) const = default;
};

// Which object the graph view is centred on, shared by every window that opens the graph. The
// windowing composition root owns the one instance. Main thread.
class GraphRoot final : public QObject
{
    Q_OBJECT
public:
    const std::optional<GraphRootSelection> &selection() const { return m_selection; }
    // Notifies only on a change.
    void setSelection(std::optional<GraphRootSelection> selection)
    {
        if (m_selection == selection)
            return;
        m_selection = std::move(selection);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<GraphRootSelection> m_selection;
};
