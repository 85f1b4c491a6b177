/*
 * Maps each request method to its upper-case name.
 */
#pragma once

#include <QByteArray>

enum class HTTPMethod { Get, Post, Put, Patch, Delete };

inline QByteArray httpMethodName(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::Get:
        return QByteArrayLiteral("GET");
    case HTTPMethod::Post:
        return QByteArrayLiteral("POST");
    case HTTPMethod::Put:
        return QByteArrayLiteral("PUT");
    case HTTPMethod::Patch:
        return QByteArrayLiteral("PATCH");
    case HTTPMethod::Delete:
        return QByteArrayLiteral("DELETE");
    }
    /* Reached only by a value outside the enumerators, such as one cast from an integer. */
    return QByteArrayLiteral("GET");
}
