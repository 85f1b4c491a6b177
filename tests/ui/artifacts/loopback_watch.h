#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// A TCP server on 127.0.0.1 that counts who connects: a sandboxed page must reach none.
struct LoopbackWatch
{
    QTcpServer server;
    int connections = 0;

    LoopbackWatch()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            ++connections;
            delete server.nextPendingConnection();
        });
    }
    // "127.0.0.1:<port>".
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
};
