#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

// What the journal's thumbnails borrow of the offscreen Mermaid and SVG renderer: its one page
// is taken in turn (whoever finds it busy looks again 50 ms later), an SVG drawing is rendered
// to a picture, and the diagrams queued while the page was lent go on afterwards. Until the
// artifact screens build the renderer this default renders nothing and is never busy.
class MermaidRendering
{
public:
    virtual ~MermaidRendering() = default;

    // The page's lock.
    virtual bool isRendering() const { return m_rendering; }
    virtual void setRendering(bool rendering) { m_rendering = rendering; }
    // Whether this build draws SVG at all (the default does not).
    virtual bool rendersSVG() const { return false; }
    // The drawing of SVG markup; none when it does not render.
    virtual QCoro::Task<std::optional<QImage>> renderSVG(QString markup)
    {
        Q_UNUSED(markup)
        co_return std::nullopt;
    }
    // Lets the diagrams that waited for the page go on.
    virtual void drainQueue() { }

private:
    bool m_rendering = false;
};
