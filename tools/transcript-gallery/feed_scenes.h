#pragma once

#include <QList>

class APIClient;
class MarkdownContentCache;
class QString;
class QWidget;

namespace LocalCloud {
class LocalCloudServer;
}
namespace TallowinKit {
class SystemClock;
}

// A scene: a window of fixed width named after its file, its content in a padded column.
QWidget *galleryPage(const QString &name, int width);

// The conversation feed over the stand-in: messages of every kind posted to a workspace's lobby
// (attachments uploaded through the application's discussion service), read back through it and
// drawn by the feed; typing rows, the toolbar and day dividers beside it.
class FeedGallery
{
public:
    FeedGallery(LocalCloud::LocalCloudServer &cloud, APIClient &api,
                TallowinKit::SystemClock &clock, MarkdownContentCache &markdown);
    ~FeedGallery();

    QList<QWidget *> scenes();

private:
    struct World;
    World *m_world;
};
