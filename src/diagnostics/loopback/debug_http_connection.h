#pragma once

#include <QtGlobal>

// Which connection of the loopback server a request came in on, so an answer can be written
// to it later, from the server's thread. A connection that has gone away takes no answer.
struct DebugHTTPConnection
{
    quint64 id = 0;
    bool operator==(const DebugHTTPConnection &) const = default;
};
