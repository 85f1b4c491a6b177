#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the graph destination needs of the object graph's model until the graph screen exists:
// its start-up load around the centre it was built for. Loads nothing.
class GraphModeling
{
public:
    virtual ~GraphModeling() = default;
    virtual QCoro::Task<> load() { co_return; }
};
