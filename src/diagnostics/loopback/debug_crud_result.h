#pragma once

#include <QByteArray>

// The answer of a room or team write endpoint: its status code and JSON body, written as given.
struct DebugCrudResult
{
    int status = 200;
    QByteArray body;
};
