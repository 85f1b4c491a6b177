#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the graph destination needs of the object graph's model: its start-up load around the
// centre it was built for, once per appearance. `GraphViewModel` is the program's.
class GraphModeling
{
public:
    virtual ~GraphModeling() = default;
    virtual QCoro::Task<> load() { co_return; }
};
