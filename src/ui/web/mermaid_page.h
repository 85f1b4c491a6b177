#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The offscreen page Mermaid diagrams and SVG drawings are rendered in. Its functions, called by
// name with their arguments: "twRender"(code, themeVariables) and "twRenderSVG"(markup), each
// answering {width, height, png}: the drawn size at zoom 1 and a PNG with alpha at twice that
// size. None for a rejection, a page that is not ready or a call that ran out of time.
class MermaidPage
{
public:
    virtual ~MermaidPage() = default;
    // Whether the page can run at all in this process.
    virtual bool available() const = 0;
    virtual QCoro::Task<std::optional<QJsonObject>> call(QString function, QJsonArray arguments)
        = 0;
};
