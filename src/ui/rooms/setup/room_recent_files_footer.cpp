/*
 * Shows the files a room produced: the first as a tile with name, byline and Open button, up to
 * three more as rows, or a hint when a finished room has none. setInputs keeps what it was given
 * in m_given; withRoomFiles adds the room's stored files to a copy, and apply keeps the result in
 * m_inputs, which drawing and clicks read. Later answers, from the room-file read or the lead's
 * object, return through apply or render, and overtaken ones are dropped. A timestamp per room in
 * the user defaults decides what is marked new, and opening a file moves it forward.
 */
#include "ui/rooms/setup/room_recent_files_footer.h"

#include "foundation/user_defaults.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_produced_files.h"
#include "rooms/journal/journal_digest.h"
#include "tallowin_kit/clock.h"
#include "teams/persona_reading.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_authors.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/setup/room_lead_file_store.h"
#include "ui/rooms/setup/room_setup_rows.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int filesStripHeight = 80;
// Three rows of 20 px take 60 of the strip's 80, which leaves 20 for the button below them.
constexpr int furtherFileRows = 3;

const QString filesMiddleDot = QStringLiteral("\u00B7");

// The stored markers, when the value is a map of texts only.
std::optional<QVariantMap> readSeenMarkers(const UserDefaults &defaults)
{
    // The map goes from room id to the creation time, as text, of the newest file seen there. One
    // entry of another type rejects the whole map, so readers can take the texts without checking
    // them again.
    const QVariant value = defaults.value(RoomRecentFilesFooter::seenThroughKey);
    if (!value.isValid() || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().typeId() != QMetaType::QString)
            return std::nullopt;
    return map;
}

// The lead's tile as a flat button around the preview.
class LeadTileButton final : public QAbstractButton
{
public:
    explicit LeadTileButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(RoomLeadPreview::tileSize);
    }

protected:
    // QAbstractButton leaves painting to its subclass. The preview inside the button draws the
    // whole tile, so the button itself adds nothing.
    void paintEvent(QPaintEvent *) override { }
};

} // namespace

// --- RoomLeadPreview ------------------------------------------------------------------------

RoomLeadPreview::RoomLeadPreview(JournalPreviewStore &store, APIClient &api, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_api(api)
{
    setFixedSize(tileSize);
    // The preview covers the button it sits in; letting the mouse through is what makes the button
    // receive the clicks and show its cursor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The store reports changes for every preview it holds, so the key is compared first. Without
    // an item key() is none, which equals no key.
    connect(&m_store, &JournalPreviewStore::phaseChanged, this, [this](const QString &changed) {
        if (key() == changed)
            update();
    });
}

void RoomLeadPreview::setLead(const RoomBoardFile &file,
                              const std::optional<JournalDeliverable> &item,
                              const QString &workspaceID)
{
    m_file = file;
    m_item = item;
    m_workspaceID = workspaceID;
    // render() hands over the lead again each time it runs; request() sorts out the repeats by
    // key.
    request();
    update();
}

std::optional<QString> RoomLeadPreview::key() const
{
    if (!m_item)
        return std::nullopt;
    // The colour scheme is part of the key: the same file has one preview for light and one for
    // dark.
    return JournalDigest::previewKey(m_workspaceID, *m_item, schemeOf(this) == ColorScheme::Dark);
}

bool RoomLeadPreview::showsPicture() const
{
    const std::optional<QString> k = key();
    return k && m_store.phase(*k).kind == JournalPreviewStore::Phase::Case::Image;
}

QRectF RoomLeadPreview::coverSource(const QSizeF &image, const QSizeF &tile)
{
    if (image.isEmpty() || tile.isEmpty())
        return {};
    // The larger ratio makes the image cover the tile on both axes, and the overhang is cut off:
    // equally left and right, but only at the bottom, so the top of a page stays visible. For a
    // 400 x 200 image in a 100 x 80 tile the scale is max(0.25, 0.4) = 0.4, the part shown is 250
    // x 200, and it starts at x = (400 - 250) / 2 = 75, y = 0.
    const qreal scale = std::max(tile.width() / image.width(), tile.height() / image.height());
    const QSizeF shown(tile.width() / scale, tile.height() / scale);
    return {(image.width() - shown.width()) / 2, 0, shown.width(), shown.height()};
}

void RoomLeadPreview::request()
{
    // A hidden tile asks for nothing; showEvent calls this again once it is on screen.
    if (!isVisible() || !m_item)
        return;
    const std::optional<QString> k = key();
    if (k == m_requestedKey)
        return;
    // Remembered at the request, not at the answer, so repaints and renders in between do not ask
    // again.
    m_requestedKey = k;
    m_store.requestPreview(m_workspaceID, *m_item, JournalDigest::previewKind(*m_item),
                           schemeOf(this) == ColorScheme::Dark, m_api);
}

void RoomLeadPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    request();
}

void RoomLeadPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A switch between light and dark changes the key, so the preview for the new scheme is
        // requested here.
        request();
        update();
    }
}

void RoomLeadPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel inwards, the 1 px outline covers whole pixels: a left edge at 0.5 is drawn from
    // 0 to 1 instead of being spread over two columns.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    p.fillPath(shape, Tokens::card.resolve(this));
    const std::optional<QString> k = key();
    // With no item or no picture yet, the tile falls through to the symbol for the file's kind,
    // which needs only the name.
    const JournalPreviewStore::Phase phase = k ? m_store.phase(*k) : JournalPreviewStore::Phase {};
    if (phase.kind == JournalPreviewStore::Phase::Case::Image && !phase.image.isNull()) {
        p.save();
        p.setClipPath(shape);
        const QImage &image = phase.image;
        p.drawImage(QRectF(rect()), image, coverSource(QSizeF(image.size()), QSizeF(size())));
        // The clip has to go before the outline is drawn, or it would cut away the outer half of
        // the line.
        p.restore();
    } else {
        const QRectF icon(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
        QPixmap symbol
            = kitSymbolPixmap(fileKindSymbol(m_file.name), 22, Tokens::inkTertiary.resolve(this),
                              Tokens::inkTertiary.resolve(this), SymbolWeight::Thin);
        p.drawPixmap(icon.toRect(), symbol);
    }
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// --- RoomRecentFileRow ------------------------------------------------------------------------

RoomRecentFileRow::RoomRecentFileRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoomRecentFileRow::setFile(const QString &name, const QString &meta, bool isNew)
{
    m_name = name;
    m_meta = meta;
    m_new = isNew;
    setToolTip(name);
    setAccessibleName(name);
    update();
}

QSize RoomRecentFileRow::sizeHint() const
{
    return {240, 20};
}

void RoomRecentFileRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The row is painted by hand, so its disabled look has to be made here too.
    if (!isEnabled())
        p.setOpacity(0.5);
    const QFont font = kitFont(Tokens::typeBadge);
    const QFontMetricsF fm(font);
    qreal x = 0;
    const qreal cy = height() / 2.0;
    if (m_new) {
        p.setPen(Qt::NoPen);
        p.setBrush(Tokens::accent.resolve(this));
        p.drawEllipse(QRectF(x, cy - 3, 6, 6));
        // The dot's 6 px and a gap of 4. A row without the dot starts its icon at the left edge
        // instead of keeping the space free.
        x += 10;
    }
    const QColor tertiary = Tokens::inkTertiary.resolve(this);
    paintKitIcon(p, QRectF(x + 2, cy - 5, 10, 10), fileKindSymbol(m_name), tertiary);
    x += 14 + 4;
    p.setFont(font);
    const qreal metaWidth = m_meta.isEmpty() ? 0 : fm.horizontalAdvance(m_meta);
    // The meta text keeps its full width and the name is elided into what is left. In a 240 px row
    // with the dot and 60 px of meta, the name starts at 10 + 18 = 28 and gets 240 - 28 - 68 = 144
    // px. The lower bound of 0 covers a row narrower than its meta text.
    const qreal nameRoom = std::max<qreal>(0, width() - x - (metaWidth > 0 ? metaWidth + 8 : 0));
    p.setPen(Tokens::inkSecondary.resolve(this));
    p.drawText(QRectF(x, 0, nameRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_name, Qt::ElideRight, nameRoom));
    if (metaWidth > 0) {
        p.setPen(tertiary);
        // One pixel wider than measured, so rounding does not clip the text.
        p.drawText(QRectF(width() - metaWidth - 1, 0, metaWidth + 1, height()),
                   Qt::AlignRight | Qt::AlignVCenter, m_meta);
    }
}

// --- RoomRecentFilesFooter ----------------------------------------------------------------

RoomRecentFilesFooter::RoomRecentFilesFooter(APIClient &api, UserDefaults &defaults,
                                             JournalPreviewStore &previews,
                                             const PersonaReading &recipes,
                                             BugReportRecording &claims,
                                             const TallowinKit::Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_defaults(defaults)
    , m_previews(previews)
    , m_recipes(recipes)
    , m_claims(claims)
    , m_clock(clock)
    , m_lead(new RoomLeadFileStore(this))
{
    setObjectName(QStringLiteral("room.recentFiles"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new RoomSetupDivider(this));

    // The hint when every task is done and nothing was produced.
    m_hint = new RoomSetupSurface(Tokens::surface, this);
    m_hint->setObjectName(QStringLiteral("room.recentFilesHint"));
    auto *hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(16, 10, 16, 10);
    hintRow->setSpacing(6);
    auto *hintIcon = new TWSymbolView(QStringLiteral("questionmark.circle"), 11, m_hint);
    hintIcon->setColor(Tokens::inkTertiary);
    hintRow->addWidget(hintIcon);
    hintRow->addWidget(
        new TWText(QStringLiteral("Every task is done and this room has produced nothing."),
                   Tokens::typeBadge, Tokens::inkSecondary, m_hint));
    hintRow->addStretch(1);
    outer->addWidget(m_hint);

    // The file strip.
    m_strip = new RoomSetupSurface(Tokens::surface, this);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    auto *leadBlock = new QWidget(m_strip);
    leadBlock->setFixedHeight(filesStripHeight);
    auto *leadRow = new QHBoxLayout(leadBlock);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(10);
    // The button is the preview's parent and takes its clicks, so hiding the button in fitStrip
    // hides the picture too.
    m_tileButton = new LeadTileButton(leadBlock);
    m_tile = new RoomLeadPreview(m_previews, m_api, m_tileButton);
    leadRow->addWidget(m_tileButton, 0, Qt::AlignVCenter);
    // The file is looked up at the click, not when connecting: the lead changes with the inputs
    // while the button stays.
    connect(m_tileButton, &QAbstractButton::clicked, this, [this] {
        if (!m_inputs.files.isEmpty())
            open(m_inputs.files.first());
    });

    auto *info = new QWidget(leadBlock);
    m_leadLines = info;
    info->setMinimumWidth(140);
    info->setMaximumWidth(260);
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_leadDot = new TWDot(6, Tokens::accent, info);
    m_leadDot->setAccessibleName(QStringLiteral("New"));
    titleLine->addWidget(m_leadDot, 0, Qt::AlignVCenter);
    m_leadName = new TWText(QString(), Tokens::typeCallout, Tokens::ink, info);
    // File names come from outside the program. As plain text, a name holding something like <b>
    // is shown as written rather than read as markup.
    m_leadName->setTextFormat(Qt::PlainText);
    m_leadName->setObjectName(QStringLiteral("room.recentFileName"));
    titleLine->addWidget(m_leadName, 1);
    infoColumn->addLayout(titleLine);
    m_byline = new QWidget(info);
    m_bylineRow = new QHBoxLayout(m_byline);
    m_bylineRow->setContentsMargins(0, 0, 0, 0);
    m_bylineRow->setSpacing(4);
    m_authorLabel = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, m_byline);
    m_authorLabel->setTextFormat(Qt::PlainText);
    m_authorLabel->setObjectName(QStringLiteral("room.recentFileAuthor"));
    m_bylineRow->addWidget(m_authorLabel);
    m_leadMeta = new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary, m_byline);
    m_leadMeta->setTextFormat(Qt::PlainText);
    m_leadMeta->setObjectName(QStringLiteral("room.recentFileMeta"));
    m_bylineRow->addWidget(m_leadMeta);
    m_bylineRow->addStretch(1);
    infoColumn->addWidget(m_byline);
    infoColumn->addStretch(1);
    m_open = new QPushButton(QStringLiteral("Open"), info);
    m_open->setObjectName(QStringLiteral("room.recentFileOpen"));
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setFont(kitFont(Tokens::typeBadge));
    m_open->setFlat(true);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_inputs.files.isEmpty())
            open(m_inputs.files.first());
    });
    infoColumn->addWidget(m_open, 0, Qt::AlignLeft);
    leadRow->addWidget(info);
    row->addWidget(leadBlock, 0, Qt::AlignTop);

    auto *divider = new RoomSetupDivider(m_strip, Qt::Vertical);
    divider->setFixedHeight(filesStripHeight);
    row->addWidget(divider, 0, Qt::AlignTop);
    m_furtherDivider = divider;

    auto *further = new QWidget(m_strip);
    m_further = further;
    further->setFixedHeight(filesStripHeight);
    auto *furtherColumn = new QVBoxLayout(further);
    furtherColumn->setContentsMargins(0, 0, 0, 0);
    furtherColumn->setSpacing(0);
    for (int i = 0; i < furtherFileRows; ++i) {
        auto *fileRow = new RoomRecentFileRow(further);
        // Row 0 shows file 1, since file 0 is the lead. The number stays fixed for the row's life,
        // and the click checks it against the list as it is by then.
        const int index = i + 1;
        connect(fileRow, &QAbstractButton::clicked, this, [this, index] {
            if (index < m_inputs.files.size())
                open(m_inputs.files.at(index));
        });
        furtherColumn->addWidget(fileRow);
        m_rows.append(fileRow);
    }
    furtherColumn->addStretch(1);
    m_all = new QPushButton(further);
    m_all->setObjectName(QStringLiteral("room.recentFilesAll"));
    m_all->setFlat(true);
    m_all->setCursor(Qt::PointingHandCursor);
    m_all->setFont(kitFont(Tokens::typeBadge));
    // Mirrors the button, which puts the chevron after its text instead of before it.
    m_all->setLayoutDirection(Qt::RightToLeft);
    m_all->setToolTip(QStringLiteral("Show every file this room produced"));
    connect(m_all, &QPushButton::clicked, this, [this] {
        if (m_inputs.onShowAllFiles)
            m_inputs.onShowAllFiles();
    });
    furtherColumn->addWidget(m_all, 0, Qt::AlignLeft);
    row->addWidget(further, 1, Qt::AlignTop);

    outer->addWidget(m_strip);
    // Cards popping over the window's corner (an agent coming online) stand clear of the files.
    KeepClear::mark(m_strip);
    // Styles m_open and m_all, so it can run only once both exist.
    applyChrome();

    connect(m_lead, &RoomLeadFileStore::loadedChanged, this, &RoomRecentFilesFooter::render);
    // Brings the parts into the state for empty inputs, so the strip does not show before the
    // first setInputs.
    render();
}

RoomRecentFilesFooter::~RoomRecentFilesFooter()
{
    // The store is a child and is deleted only after this body, by the QWidget base. Raising its
    // epoch now means a load that ends in between stores nothing and does not call render() on a
    // footer being torn down.
    m_lead->cancel();
}

void RoomRecentFilesFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitStrip();
}

void RoomRecentFilesFooter::fitStrip()
{
    // As much as the strip has room for, each part whole: the lead file's lines, then its
    // thumbnail beside them, then the further files; squeezed, they were laid over each other.
    const QMargins margins = m_strip->layout()->contentsMargins();
    const int spacing = m_strip->layout()->spacing();
    const int room = width() - margins.left() - margins.right();
    const int lines = m_leadLines->minimumWidth();
    // The 10 is the spacing between tile and lines in the lead block; both have to change
    // together.
    const int withTile = RoomLeadPreview::tileSize.width() + 10 + lines;
    const bool tile = room >= withTile;
    // What the further files add to the lead block: a spacing on each side of the divider, its 1
    // px, and their own minimum. With a spacing of 12 and a minimum of 100 that is 24 + 1 + 100 =
    // 125.
    const int further = 2 * spacing + 1 + m_further->minimumSizeHint().width();
    // Measured against the lead block as just decided, so the tile has first claim on the width
    // and the further files take what remains.
    const bool furtherFits = room >= (tile ? withTile : lines) + further;
    m_tileButton->setVisible(tile);
    m_further->setVisible(furtherFits);
    m_furtherDivider->setVisible(furtherFits);
}

void RoomRecentFilesFooter::applyChrome()
{
    // A style sheet holds colours as fixed text and does not follow the palette, which is why
    // changeEvent runs this again.
    const QString secondary = Tokens::inkSecondary.resolve(this).name();
    const QString hairline = Tokens::hairline.resolve(this).name();
    m_open->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; "
                                         "border-radius: 8px; padding: 2px 10px; background: "
                                         "transparent; } QPushButton:disabled { color: %2; }")
                              .arg(secondary, hairline));
    m_all->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; "
                                        "background: transparent; text-align: left; }")
                             .arg(secondary));
    m_all->setIcon(kitIcon(QStringLiteral("chevron.right"), 8, Tokens::inkSecondary));
    m_all->setIconSize(QSize(8, 8));
}

void RoomRecentFilesFooter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyChrome();
}

void RoomRecentFilesFooter::setInputs(const RoomRecentFilesFooterInputs &inputs)
{
    // Kept without the room's stored files. Each merge starts from this list, so a file that has
    // left the store does not linger from an earlier merge. It must be set before
    // refreshRoomFiles, which reads it.
    m_given = inputs;
    refreshRoomFiles();
    apply(withRoomFiles(m_given));
}

void RoomRecentFilesFooter::refreshRoomFiles()
{
    if (m_given.workspaceID.isEmpty() || m_given.roomID.isEmpty()) {
        delete m_roomFiles;
        m_roomFiles = nullptr;
        m_roomFilesKey.clear();
        // Makes the answer of a read still running count as overtaken. With no room to read there
        // is nothing to wait for, so the read is marked as done and the hint depends on the given
        // files alone.
        ++m_roomFilesReads;
        m_roomFilesRead = true;
        return;
    }
    // A store belongs to one workspace. Within a workspace it is kept when the room changes, and
    // withRoomFiles picks that room's groups out of it.
    if (m_roomFiles && m_roomFiles->workspaceId() != m_given.workspaceID) {
        delete m_roomFiles;
        m_roomFiles = nullptr;
    }
    if (!m_roomFiles) {
        m_roomFiles = new ArtifactNavStore(m_api, m_given.workspaceID, this);
        // A new store holds nothing yet; without an empty key, an unchanged list would skip its
        // first read.
        m_roomFilesKey.clear();
        connect(m_roomFiles, &ArtifactNavStore::groupsChanged, this,
                [this] { apply(withRoomFiles(m_given)); });
    }
    // Read again when the room, its produced links or its finishing change.
    QStringList key {m_given.roomID, m_given.promptForOutput ? QStringLiteral("done") : QString()};
    for (const RoomBoardFile &file : std::as_const(m_given.files))
        key << file.objectID;
    // For room r1, finished, with files a and b, the key is r1, done, a and b on a line each. An
    // unfinished room has an empty second line, so finishing alone starts a new read.
    const QString joined = key.join(QLatin1Char('\n'));
    if (joined == m_roomFilesKey)
        return;
    // Set before the read starts, so the same inputs arriving meanwhile do not start a second one.
    m_roomFilesKey = joined;
    // Until this read ends the room's files are not known: no hint says it produced nothing.
    m_roomFilesRead = false;
    const int read = ++m_roomFilesReads;
    QCoro::connect(m_roomFiles->reload(), this, [this, read] {
        // A later read has started, or the room was cleared; that one decides when the files are
        // known.
        if (read != m_roomFilesReads)
            return;
        m_roomFilesRead = true;
        // Needed even when the read brought no new file: m_roomFilesRead has changed, and with it
        // whether the hint may show.
        apply(withRoomFiles(m_given));
    });
}

RoomRecentFilesFooterInputs
RoomRecentFilesFooter::withRoomFiles(RoomRecentFilesFooterInputs inputs) const
{
    if (!m_roomFiles)
        return inputs;
    // Files are matched by object id. The given entry wins over the stored one, and an object
    // found in several groups is added once.
    QSet<QString> listed;
    for (const RoomBoardFile &file : std::as_const(inputs.files))
        listed.insert(file.objectID);
    bool added = false;
    for (const ArtifactNav::Group &group :
         ArtifactNav::groups(m_roomFiles->groups(), inputs.roomID)) {
        for (const ArtifactNav::File &file : group.files) {
            if (listed.contains(file.ref.objectId))
                continue;
            listed.insert(file.ref.objectId);
            inputs.files << RoomBoardFile {file.ref.objectId, file.ref.filename, file.createdAt,
                                           std::nullopt};
            added = true;
        }
    }
    // Newest first, because the first file becomes the lead. The times are compared as text, which
    // orders them correctly only while they share one sortable format; an empty time goes last.
    // Files of equal time keep their order, and a list nothing was added to keeps the order it was
    // given in.
    if (added)
        std::stable_sort(inputs.files.begin(), inputs.files.end(),
                         [](const RoomBoardFile &a, const RoomBoardFile &b) {
                             return a.createdAt > b.createdAt;
                         });
    return inputs;
}

void RoomRecentFilesFooter::apply(const RoomRecentFilesFooterInputs &inputs)
{
    // Both comparisons need the old inputs, so they come before the assignment.
    const bool hadFiles = !m_inputs.files.isEmpty();
    const bool roomChanged = inputs.roomID != m_inputs.roomID;
    m_inputs = inputs;
    const bool hasFiles = !m_inputs.files.isEmpty();
    if (!hasFiles) {
        m_stripShown = false;
        if (m_lead)
            m_lead->cancel();
        // Forgetting the lead lets the same file start a load again when it returns after the
        // strip was empty.
        m_leadTaskID.clear();
    } else if (!hadFiles || !m_stripShown || roomChanged) {
        // The strip comes on screen (or shows another room): the marker is read or set up.
        m_stripShown = true;
        // Only here, not on each change: while the strip stays on screen for one room the marker
        // stands still, so a file that arrives meanwhile is later than it and gets the dot.
        syncSeenThrough();
    }
    if (hasFiles)
        startLeadTask();
    // After the lead task, so the tile is drawn from whatever the store holds by now; a load that
    // ends later renders again through loadedChanged.
    render();
}

std::optional<QString> RoomRecentFilesFooter::readSeenThrough(const QString &roomID,
                                                              const UserDefaults &defaults)
{
    const std::optional<QVariantMap> markers = readSeenMarkers(defaults);
    if (!markers)
        return std::nullopt;
    const auto found = markers->constFind(roomID);
    if (found == markers->cend())
        return std::nullopt;
    return found.value().toString();
}

void RoomRecentFilesFooter::advanceSeenThrough(const QString &roomID, const QString &timestamp,
                                               UserDefaults &defaults)
{
    if (timestamp.isEmpty())
        return;
    // A stored value that does not read as markers is replaced by a fresh map holding just this
    // room.
    QVariantMap markers = readSeenMarkers(defaults).value_or(QVariantMap {});
    const auto found = markers.constFind(roomID);
    // The marker only moves forward: opening an old file must not turn newer ones, already seen,
    // back into new ones.
    if (found != markers.cend() && !(found.value().toString() < timestamp))
        return;
    markers.insert(roomID, timestamp);
    defaults.setValue(seenThroughKey, markers);
}

void RoomRecentFilesFooter::syncSeenThrough()
{
    m_seenThrough = readSeenThrough(m_inputs.roomID, m_defaults);
    if (m_seenThrough)
        return;
    if (m_inputs.files.isEmpty() || m_inputs.files.first().createdAt.isEmpty())
        return;
    // A room seen for the first time: nothing in it counts as new.
    advanceSeenThrough(m_inputs.roomID, m_inputs.files.first().createdAt, m_defaults);
    // Set from the file rather than read back, so isNew works from the same time that was just
    // offered to the defaults.
    m_seenThrough = m_inputs.files.first().createdAt;
}

bool RoomRecentFilesFooter::isNew(const RoomBoardFile &file) const
{
    // Strictly later than the marker, so the file that set it is not new. Without a marker or a
    // creation time nothing is marked.
    return m_seenThrough && !file.createdAt.isEmpty() && *m_seenThrough < file.createdAt;
}

void RoomRecentFilesFooter::open(const RoomBoardFile &file)
{
    if (!m_inputs.onOpenObject)
        return;
    // Opening a file also counts the older ones as seen. With files from days 3, 5 and 6 and the
    // marker at day 2, opening the one from day 5 clears the dots of 3 and 5 and leaves that of 6.
    // Without a handler the marker is not touched, since nothing was opened.
    advanceSeenThrough(m_inputs.roomID, file.createdAt, m_defaults);
    m_seenThrough = readSeenThrough(m_inputs.roomID, m_defaults);
    render();
    // The handler may replace this footer's inputs; it runs last.
    const auto onOpen = m_inputs.onOpenObject;
    onOpen(file.objectID);
}

QString RoomRecentFilesFooter::metaLine(const RoomBoardFile &file) const
{
    QStringList parts;
    if (const std::optional<QString> title = producedFileTaskTitle(file, m_inputs.links))
        parts.append(QStringLiteral("\u201C") + *title + QStringLiteral("\u201D"));
    if (const std::optional<QString> age = fileAgeText(file.createdAt, m_clock.now()))
        parts.append(*age);
    // Either part may be missing, and joining leaves no stray dot then; with neither, the line is
    // empty.
    return parts.join(QStringLiteral(" ") + filesMiddleDot + QStringLiteral(" "));
}

std::optional<ArtifactAuthors::Author> RoomRecentFilesFooter::leadAuthor() const
{
    if (m_inputs.files.isEmpty())
        return std::nullopt;
    const std::optional<QString> source
        = RoomLeadFileStore::leadSource(m_lead->loaded(), m_inputs.files.first());
    if (!source)
        return std::nullopt;
    // Stands in for a missing roster, so the reference below can bind to a list either way without
    // copying the roster's.
    static const QList<DiscussionAgent> noAgents;
    const QList<DiscussionAgent> &agents = m_inputs.roster ? m_inputs.roster->agents() : noAgents;
    // Resolved once per source and roster: a guessed name files its claim once, not per render.
    if (!m_author || m_author->source != *source || m_author->agents != agents) {
        const QHash<QString, QString> retired = m_recipes.retiredNamesByAgentKey();
        const QList<ArtifactAuthors::Author> authors
            = ArtifactAuthors::resolve({*source}, {agents, retired, m_claims, m_clock});
        // A source that resolved to no author is kept as well, so it is not resolved again at each
        // render. A change in the roster's agents renews the entry.
        m_author = ResolvedAuthor {
            *source, agents, authors.isEmpty() ? std::nullopt : std::optional(authors.first())};
    }
    // A name that is only a guess is not shown as the author.
    if (!m_author->author || !m_author->author->isResolved)
        return std::nullopt;
    return m_author->author;
}

std::optional<QString> RoomRecentFilesFooter::authorText() const
{
    const std::optional<ArtifactAuthors::Author> author = leadAuthor();
    if (!author)
        return std::nullopt;
    return author->displayName + QStringLiteral(" ") + filesMiddleDot;
}

bool RoomRecentFilesFooter::leadIsMarkedNew() const
{
    // isHidden reports what render() set on the dot itself; isVisible would also be false whenever
    // the window is not on screen.
    return !m_inputs.files.isEmpty() && !m_leadDot->isHidden();
}

bool RoomRecentFilesFooter::showsStrip() const
{
    return !m_strip->isHidden();
}

bool RoomRecentFilesFooter::showsNothingProduced() const
{
    // Files the room's messages sent count as the room's: only a read that found none (and did
    // not fail) says there are none.
    return m_inputs.files.isEmpty() && m_inputs.promptForOutput && m_roomFilesRead
        && !(m_roomFiles && m_roomFiles->error());
}

bool RoomRecentFilesFooter::showsHint() const
{
    return !m_hint->isHidden();
}

void RoomRecentFilesFooter::startLeadTask()
{
    const RoomBoardFile &lead = m_inputs.files.first();
    // apply() comes through here for each change of inputs, and the same lead must not restart its
    // load. The id is kept when a load fails too, so a failure is not repeated with every change.
    if (lead.objectID == m_leadTaskID)
        return;
    // A new lead: the running load is dropped, and the new one starts.
    m_lead->cancel();
    m_leadTaskID = lead.objectID;
    // The load takes its epoch as it starts, so the cancel has to come first or it would drop this
    // load too. The returned task can be let go: a QCoro task starts at the call and runs on
    // without it.
    m_lead->load(lead.objectID, m_inputs.workspaceID, m_api);
}

void RoomRecentFilesFooter::render()
{
    const bool hasFiles = !m_inputs.files.isEmpty();
    m_strip->setVisible(hasFiles);
    m_hint->setVisible(showsNothingProduced());
    // With neither files nor hint the whole footer goes, its top divider included, and takes no
    // space in the layout.
    setVisible(hasFiles || showsNothingProduced());
    if (!hasFiles)
        return;
    const bool canOpen = static_cast<bool>(m_inputs.onOpenObject);
    const RoomBoardFile &lead = m_inputs.files.first();
    m_tileButton->setObjectName(QStringLiteral("room.recentFile.")
                                + accessibilitySlug(lead.objectID));
    m_tileButton->setAccessibleName(QStringLiteral("Open ") + lead.name);
    m_tileButton->setToolTip(lead.name);
    m_tileButton->setEnabled(canOpen);
    // Until the lead's object has loaded there is no deliverable, and the tile shows the file
    // symbol; loadedChanged brings this call back with one.
    m_tile->setLead(lead, RoomLeadFileStore::leadDeliverable(m_lead->loaded(), lead, m_clock.now()),
                    m_inputs.workspaceID);
    m_leadDot->setVisible(isNew(lead));
    m_leadName->setText(lead.name);
    m_leadName->setToolTip(lead.name);
    m_leadMeta->setText(metaLine(lead));
    renderByline();
    m_open->setEnabled(canOpen);

    for (int i = 0; i < m_rows.size(); ++i) {
        RoomRecentFileRow *row = m_rows.at(i);
        const int index = i + 1;
        // The rows are made once and reused. Those beyond the list are hidden: two files fill the
        // lead and the first row and leave two rows hidden.
        if (index >= m_inputs.files.size()) {
            row->hide();
            continue;
        }
        const RoomBoardFile &file = m_inputs.files.at(index);
        row->setObjectName(QStringLiteral("room.recentFile.") + accessibilitySlug(file.objectID));
        row->setFile(file.name, metaLine(file), isNew(file));
        row->setEnabled(canOpen);
        row->show();
    }
    // Counts all files, the lead and the rows above included, so twelve files read "All 12 in
    // Files".
    m_all->setText(QStringLiteral("All %1 in Files").arg(m_inputs.files.size()));
    m_all->setEnabled(static_cast<bool>(m_inputs.onShowAllFiles));
}

void RoomRecentFilesFooter::renderByline()
{
    const std::optional<ArtifactAuthors::Author> author = leadAuthor();
    m_authorLabel->setVisible(author.has_value());
    m_authorLabel->setText(author ? author->displayName + QStringLiteral(" ") + filesMiddleDot
                                  : QString());
    if (author && !author->isHuman) {
        static const QList<DiscussionAgent> noAgents;
        const QList<DiscussionAgent> &agents
            = m_inputs.roster ? m_inputs.roster->agents() : noAgents;
        const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(author->agentID, agents);
        // An agent no longer in the roster still gets its avatar, just without a colour of its
        // own.
        const std::optional<QString> color = agent ? agent->avatarColor : std::nullopt;
        if (!m_avatar) {
            m_avatar = new AgentAvatar(author->agentID, author->displayName, color, 14, true,
                                       std::nullopt, m_byline);
            m_avatar->setRecipes(&m_recipes);
            // Made at the first agent author and put before the name; later authors reuse it
            // through setAgent.
            m_bylineRow->insertWidget(0, m_avatar);
        } else {
            m_avatar->setAgent(author->agentID, author->displayName, color);
        }
    }
    if (m_avatar)
        m_avatar->setVisible(author && !author->isHuman);
}

// --- RoomRecentFilesViews ------------------------------------------------------------------

RoomRecentFilesViews::RoomRecentFilesViews(APIClient &api, UserDefaults &defaults,
                                           JournalPreviewStore &previews,
                                           const PersonaReading &recipes,
                                           BugReportRecording &claims,
                                           const TallowinKit::Clock &clock)
    : m_api(api)
    , m_defaults(defaults)
    , m_previews(previews)
    , m_recipes(recipes)
    , m_claims(claims)
    , m_clock(clock)
{ }

QWidget *RoomRecentFilesViews::makeFooter(QWidget *parent)
{
    // The footer keeps references to these services, so they have to outlive it. Its lifetime is
    // the parent's to end.
    return new RoomRecentFilesFooter(m_api, m_defaults, m_previews, m_recipes, m_claims, m_clock,
                                     parent);
}

void RoomRecentFilesViews::update(QWidget *footer, const RoomRecentFilesFooterInputs &inputs)
{
    // The caller knows the footer only as a QWidget. A null pointer or a widget of another class
    // fails the cast and is left alone.
    if (auto *own = qobject_cast<RoomRecentFilesFooter *>(footer))
        own->setInputs(inputs);
}
