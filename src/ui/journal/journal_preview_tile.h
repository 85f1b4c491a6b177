#pragma once

#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_records.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class APIClient;
class JournalPreviewStore;
class QStackedLayout;
class ShimmerClock;
class TWText;

// One output as a picture 200 px high: its thumbnail when the store holds one, a shimmering
// placeholder while one is made, else a small card of its kind, title and excerpt ("Preview
// unavailable" under it when its thumbnail failed). Asks the store for the thumbnail when it
// comes on screen and again when its key changes (the appearance switches). A click opens the
// output when it has an open action; without one the tile is inert.
class JournalPreviewTile final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 200;

    JournalPreviewTile(JournalDeliverable item, QString workspaceId, APIClient &api,
                       JournalPreviewStore &store, ShimmerClock &shimmer,
                       std::optional<std::function<void()>> onOpen, QWidget *parent = nullptr);

    const JournalDeliverable &item() const { return m_item; }
    // The key for the appearance the tile is drawn in.
    QString key() const;
    // What shows now (tests read it).
    enum class Face { Thumbnail, Placeholder, TextCard };
    Face face() const { return m_face; }
    bool showsUnavailableNote() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void request();
    void refresh();

    const JournalDeliverable m_item;
    const QString m_workspaceId;
    APIClient &m_api;
    JournalPreviewStore &m_store;
    const std::optional<std::function<void()>> m_onOpen;
    const JournalPreviewKind m_kind;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_picture = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_card = nullptr;
    TWText *m_note = nullptr;
    Face m_face = Face::TextCard;
};
