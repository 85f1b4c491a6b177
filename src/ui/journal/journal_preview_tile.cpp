/*
 * Shows one journal output as a picture, a shimmering placeholder or a text card; the three pages
 * are built once and stacked, so a change of state only switches between them. Coming on screen,
 * or a change of appearance while visible, sends a request to the store. The store answers through
 * phaseChanged, and refresh() turns the phase of the tile's key into the page to show. The key is
 * worked out anew from the current appearance at each use, so no stored copy can go stale. The
 * pages let the mouse through, so clicks land on the tile.
 */
#include "ui/journal/journal_preview_tile.h"

#include "ui/journal/journal_parts.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/skeletons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal tileRadius = 12;

QPainterPath tileShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, tileRadius, tileRadius);
    return path;
}

// The thumbnail scaled to cover the tile, its top kept.
class ThumbnailPicture final : public QWidget
{
public:
    // The key comes as a function because it changes with the appearance; a stored string would
    // keep painting the picture of the former one.
    ThumbnailPicture(JournalPreviewStore &store, std::function<QString()> key, QWidget *parent)
        : QWidget(parent)
        , m_store(store)
        , m_key(std::move(key))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage image = m_store.phase(m_key()).image;
        // A key without a picture yields a null image and nothing is painted. The return also
        // keeps a zero size out of the divisions below.
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(tileShape(rect()));
        const QSizeF size = image.deviceIndependentSize();
        // The larger ratio covers both sides. A 1120 by 700 picture on a page of 300 by 198 gives
        // max(0.268, 0.283) = 0.283: it is drawn about 317 wide from about -8, and loses a little
        // at both sides. When the width decides, the bottom is cut instead, since y stays 0.
        const qreal s = std::max(width() / size.width(), height() / size.height());
        const QRectF target((width() - size.width() * s) / 2, 0, size.width() * s,
                            size.height() * s);
        painter.drawImage(target, image);
    }

private:
    JournalPreviewStore &m_store;
    std::function<QString()> m_key;
};

// The text card's gradient: the kind's tint fading into the card fill.
class TextCardBackground final : public QWidget
{
public:
    TextCardBackground(MemoryKind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours are resolved while painting, so the card follows the appearance without being
        // rebuilt.
        const QColor tint = journalKindTint(m_kind).resolve(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, withAlpha(tint, 0.26));
        gradient.setColorAt(0.45, withAlpha(tint, 0.08));
        gradient.setColorAt(1, JournalPalette::cardFill.resolve(this));
        painter.fillPath(tileShape(rect()), gradient);
    }

private:
    MemoryKind m_kind;
};

} // namespace

// m_kind is derived from m_item, not from the argument, which has been moved from by then; this
// relies on m_item being declared before m_kind. The store and the API client are held by
// reference and must outlive the tile.
JournalPreviewTile::JournalPreviewTile(JournalDeliverable item, QString workspaceId, APIClient &api,
                                       JournalPreviewStore &store, ShimmerClock &shimmer,
                                       std::optional<std::function<void()>> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_workspaceId(std::move(workspaceId))
    , m_api(api)
    , m_store(store)
    , m_onOpen(std::move(onOpen))
    , m_kind(JournalDigest::previewKind(m_item))
{
    setObjectName(QStringLiteral("journal.preview.") + accessibilitySlug(m_item.id));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName((m_onOpen ? QStringLiteral("Open ") : QStringLiteral("Preview of "))
                      + m_item.title);
    if (m_onOpen)
        setCursor(Qt::PointingHandCursor);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(1, 1, 1, 1);
    m_picture = new ThumbnailPicture(
        m_store, [this] { return key(); }, this);
    // 198 high: the tile's 200 less the 1 px margins that keep the border of paintEvent()
    // uncovered.
    m_skeleton = new TWSkeleton(shimmer, tileRadius, std::nullopt, height - 2, 0, this);
    m_card = new TextCardBackground(m_item.kind, this);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto *badge = new QHBoxLayout;
    badge->setSpacing(6);
    badge->setContentsMargins(0, 0, 0, 2);
    auto *symbol = new TWSymbolView(journalKindSymbol(m_item.kind), 12, m_card);
    symbol->setColor(journalKindTint(m_item.kind));
    auto *caption = new TWText(journalTypeCaption(m_item), {11, QFont::Medium},
                               journalKindTint(m_item.kind), m_card);
    caption->setTracking(0.8);
    caption->setElided(true);
    badge->addWidget(symbol);
    badge->addWidget(caption, 1);
    column->addLayout(badge);
    column->addWidget(new TWClampedText(m_item.title, {15, QFont::Medium},
                                        JournalPalette::textPrimary, 2, m_card));
    // A text output shows the text its kind carries, another one the item's excerpt; without an
    // excerpt no label is added.
    const std::optional<QString> excerpt = m_kind.kind == JournalPreviewKind::Case::Text
        ? std::optional(m_kind.text)
        : m_item.excerpt;
    if (excerpt)
        column->addWidget(new TWClampedText(*excerpt, Tokens::typeCallout,
                                            JournalPalette::textSecondary, 5, m_card));
    column->addStretch(1);
    m_note = new TWText(QStringLiteral("Preview unavailable"), {11, QFont::Medium},
                        JournalPalette::textTertiary, m_card);
    column->addWidget(m_note);
    m_pages->addWidget(m_picture);
    m_pages->addWidget(m_skeleton);
    m_pages->addWidget(m_card);
    for (QWidget *page : {m_picture, m_skeleton, m_card})
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The signal is sent for other tiles' keys too, so it is compared with the key of this moment;
    // a late result for the former appearance is passed over.
    connect(&m_store, &JournalPreviewStore::phaseChanged, this, [this](const QString &changed) {
        if (changed == key())
            refresh();
    });
    // Comes last because refresh() needs the note and all three pages.
    refresh();
}

QString JournalPreviewTile::key() const
{
    return JournalDigest::previewKey(m_workspaceId, m_item, schemeOf(this) == ColorScheme::Dark);
}

bool JournalPreviewTile::showsUnavailableNote() const
{
    // isHidden() looks at the note's own state, so the answer also holds while the tile is off
    // screen, where isVisible() would be false.
    return m_face == Face::TextCard && !m_note->isHidden();
}

void JournalPreviewTile::request()
{
    // Repeated calls are harmless: the store starts nothing for a key that is loading, failed,
    // held or in flight.
    m_store.requestPreview(m_workspaceId, m_item, m_kind, schemeOf(this) == ColorScheme::Dark,
                           m_api);
}

void JournalPreviewTile::refresh()
{
    using Case = JournalPreviewStore::Phase::Case;
    const Case phase = m_store.phase(key()).kind;
    const bool renderable = m_kind.renderable();
    if (phase == Case::Image)
        m_face = Face::Thumbnail;
    else if (phase == Case::Loading && renderable)
        m_face = Face::Placeholder;
    else
        m_face = Face::TextCard;
    // The note is for a thumbnail that was tried and failed; an idle key shows the card without
    // it.
    m_note->setVisible(m_kind.kind != JournalPreviewKind::Case::Text && phase == Case::Failed
                       && renderable);
    m_pages->setCurrentWidget(m_face == Face::Thumbnail         ? m_picture
                                  : m_face == Face::Placeholder ? m_skeleton
                                                                : m_card);
    // Going from one held picture to another leaves the same page current, so the repaint must be
    // asked for.
    m_picture->update();
}

void JournalPreviewTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The request goes first, so that refresh() reads the phase it left behind.
    request();
    refresh();
}

void JournalPreviewTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Another appearance is another key: its own thumbnail, asked for while shown.
    if (event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        // The face follows the new key even while hidden; a hidden tile leaves the request to
        // showEvent().
        refresh();
        if (isVisible())
            request();
    }
}

void JournalPreviewTile::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px pen on pixel centres, so the line is sharp and not cut at
    // the widget's edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(JournalPalette::hairline.resolve(this), 1));
    painter.setBrush(JournalPalette::insetFill.resolve(this));
    painter.drawRoundedRect(shape, tileRadius, tileRadius);
}

void JournalPreviewTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing after a drag out of the tile opens nothing. The action runs last, so no member is
    // used after it returns.
    if (m_onOpen && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        (*m_onOpen)();
}
