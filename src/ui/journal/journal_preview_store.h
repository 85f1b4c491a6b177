#pragma once

#include "rooms/journal/journal_digest.h"
#include "rooms/journal/journal_records.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;
class JournalHTMLThumbnailing;
class MermaidRendering;

// The journal's thumbnails of HTML, image, SVG and PDF outputs, by preview key: the state of
// every key asked for, at most 24 finished pictures held (the oldest goes first), and PNG files
// on disk (one per output and workspace) that serve a picture again without a download. A key
// that failed is not tried again in this run. One for the program, owned by the UI context.
// Main thread.
class JournalPreviewStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr int heldImages = 24;
    // The thumbnail: 560 by 350 points, drawn at twice that in pixels.
    static constexpr QSize thumbnailPixels {1120, 700};
    static constexpr TallowinKit::Milliseconds renderBusyRecheck {50};

    // Where a key stands; two are equal when of one case, pictures the very same one.
    struct Phase
    {
        enum class Case { Idle, Loading, Image, Failed };
        Case kind = Case::Idle;
        QImage image; // for Image

        static Phase ofImage(const QImage &image) { return {Case::Image, image}; }
        friend bool operator==(const Phase &a, const Phase &b)
        {
            return a.kind == b.kind
                && (a.kind != Case::Image || a.image.cacheKey() == b.image.cacheKey());
        }
    };

    // `cacheDirectory` none: no disk cache. The renderers outlive the store.
    JournalPreviewStore(std::optional<QString> cacheDirectory, JournalHTMLThumbnailing &html,
                        MermaidRendering &svg, TallowinKit::Sleeper &sleeper,
                        QObject *parent = nullptr);

    // The folder the standard cache location holds thumbnails in; none without one.
    static std::optional<QString> standardCacheDirectory();
    const std::optional<QString> &cacheDirectory() const { return m_cacheDirectory; }

    // The key's phase; idle when it has none.
    Phase phase(const QString &key) const;
    const QHash<QString, Phase> &phases() const { return m_phases; }
    // The keys whose pictures are held, oldest first.
    const QStringList &order() const { return m_order; }
    const QSet<QString> &inFlight() const { return m_inFlight; }
    // Whether this build makes thumbnails of the kind (HTML and SVG only with their renderers).
    bool makesThumbnails(const JournalPreviewKind &kind) const;

    // Starts making the output's thumbnail unless its key is loading, failed, held or in
    // flight; returns at once. `api` outlives the render.
    void requestPreview(const QString &workspaceId, const JournalDeliverable &item,
                        const JournalPreviewKind &kind, bool dark, APIClient &api);

    // The first 12 bytes of the text's SHA-256 as 24 lower-case hexadecimal digits.
    static QString digest(const QString &text);
    // The picture drawn to cover the 1120 by 700 canvas, centred across and either centred or
    // top-aligned up and down; a picture without a size comes back as it is.
    static QImage fitThumbnail(const QImage &image, bool topAligned);
    // The first page of a PDF, its crop box 1120 pixels wide, fitted with its top kept.
    static std::optional<QImage> pdfThumbnail(const QByteArray &bytes);

Q_SIGNALS:
    // One key's phase changed (every tile showing it redraws).
    void phaseChanged(const QString &key);

private:
    QCoro::Task<> renderAndComplete(QString key, QString workspaceId, JournalDeliverable item,
                                    JournalPreviewKind kind, bool dark, APIClient *api);
    QCoro::Task<std::optional<QImage>> render(QString key, QString workspaceId,
                                              JournalDeliverable item, JournalPreviewKind kind,
                                              bool dark, APIClient *api);
    void complete(const QString &key, const std::optional<QImage> &image);
    void trim();
    void setPhase(const QString &key, const Phase &phase);
    std::optional<QImage> fromDisk(const QString &key) const;
    void storeOnDisk(const QImage &image, const QString &key, const QString &objectTag) const;

    const std::optional<QString> m_cacheDirectory;
    JournalHTMLThumbnailing &m_html;
    MermaidRendering &m_svg;
    TallowinKit::Sleeper &m_sleeper;
    QHash<QString, Phase> m_phases;
    QStringList m_order;
    QSet<QString> m_inFlight;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};
