#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What publishing one agent-built page tells the person.
namespace HostedPageTransformer {

struct Report
{
    // A source path or an address, and what was done or found there.
    struct Item
    {
        QString path;
        QString message;
        bool operator==(const Item &) const = default;
    };

    // Changes made so the page works online.
    QList<Item> adapted;
    // Files not published, with the reason.
    QList<Item> leftOut;
    // Things that will not work online.
    QList<Item> wontWork;
    // Absolute addresses of outside files the page loads, with no downloaded copy given.
    QStringList downloadable;

    bool operator==(const Report &) const = default;
};

} // namespace HostedPageTransformer
