/*
 * Shows the attachments and quoted excerpts of a message and puts attachment bytes on disk. A
 * click on a thumbnail or chip awaits the caller's load function and passes the bytes to
 * openArtifactData(), which writes them to a fresh folder and calls the caller's opener. Saving a
 * copy is a separate path that asks for the location first. The widget that started a fetch may be
 * destroyed before the bytes arrive, so the coroutines copy what they need beforehand and check a
 * QPointer before they touch the widget again.
 */
#include "artifact_views.h"

#include "foundation/private_folder.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// QSaveFile writes to a temporary file and renames it over the target in commit(). A failure at
// any step therefore leaves an existing file at `path` as it was. Empty data is a valid input: 0
// bytes written equals size 0, and an empty file is committed.
bool writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An error (-1) and a short write both differ from the full size, so this one test covers
    // them.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    // Errors that show up late, in the final flush or the rename, reach the caller through this
    // result.
    return file.commit();
}

// The excerpt keeps the row's menu: it asks the row for its items.
class QuoteExcerptLabel final : public QLabel
{
public:
    // `rowMenu` is kept for the label's lifetime and called without a check, so it must hold a
    // callable.
    QuoteExcerptLabel(const QString &text, std::function<void(QMenu &)> rowMenu, QWidget *parent)
        : QLabel(text, parent)
        , m_rowMenu(std::move(rowMenu))
    {
        // By default QLabel guesses whether its text is rich text. An excerpt that contains tags
        // would then be rendered as markup instead of being shown literally.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // Selectable text brings QLabel's own copy menu with it; contextMenuEvent() below replaces
        // that menu with the row's.
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The menu is filled anew for each secondary click; no items are kept between clicks.
        QMenu menu(this);
        m_rowMenu(menu);
        RowLifetime::runMenu(menu, event->globalPos(), this);
    }

private:
    std::function<void(QMenu &)> m_rowMenu;
};

// The half-pixel inset puts the centre of a 1-pixel pen in the middle of the edge pixels. For a
// 160 × 90 widget the path runs from 0.5 to 159.5, so the stroke covers 0 to 160 and the widget's
// edge cuts none of it.
QPainterPath roundedOutline(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    return path;
}

} // namespace

// fromLocalFile() treats the whole string as a path. Parsed as a URL, a name with `#` or `?` in it
// would be split there.
void openWithSystem(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The third argument is Qt's starting location. A bare file name there is preselected in the
// dialog.
QString chooseWithDialog(const QString &suggestedName)
{
    return QFileDialog::getSaveFileName(nullptr, QString(), suggestedName);
}

// Tries the file name, then the object id, then the fixed word. `../../a.pdf` gives `a.pdf`;
// `reports/` and `..` leave nothing usable and fall back to the object id. With an empty file name
// the id is tried first, and a second try gives the same answer.
QString artifactFileName(const QString &filename, const QString &objectID)
{
    const auto usable = [](const QString &name) {
        const QString last = name.section(QLatin1Char('/'), -1);
        // Joined to a folder, these names would mean the folder itself or its parent, not a file
        // in it.
        if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
            return QString();
        return last;
    };
    QString name = usable(filename.isEmpty() ? objectID : filename);
    if (name.isEmpty())
        name = usable(objectID);
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

// The opener runs only after the write has succeeded. It returns nothing, so the returned path
// says that the file was written, not that a program opened it.
std::optional<QString> openArtifactData(const QByteArray &data, const QString &filename,
                                        const QString &objectID, const LocalFileOpener &open)
{
    // A folder of its own each time: the shared temporary folder lets other users read or
    // plant the file, and two attachments of one name would show each other's content.
    const std::optional<QString> folder = freshPrivateFolder(QStringLiteral("artifact"));
    if (!folder)
        return std::nullopt;
    // artifactFileName() drops the folder parts, which keeps the joined path directly inside the
    // new folder.
    const QString path = QDir(*folder).filePath(artifactFileName(filename, objectID));
    if (!writeAtomically(path, data))
        return std::nullopt;
    // This comes after the commit, because the file has no entry under this path earlier, and
    // before open(), so that the other program meets the final permissions.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    open(path);
    return path;
}

// False stands for both a cancelled choice and a failed write; the result does not tell them
// apart.
bool saveArtifactData(const QByteArray &data, const QString &suggestedName, const QString &objectID,
                      const SaveLocationChooser &choose)
{
    const QString name = suggestedName.isEmpty() ? objectID : suggestedName;
    const QString path = choose(name);
    if (path.isEmpty())
        return false;
    return writeAtomically(path, data);
}

// Either m_open or m_name is created and the other stays null, depending on `onOpen`. `quote` has
// been moved from by the time the body runs, so everything reads m_quote, which is declared before
// m_excerpt because the excerpt's initializer needs it.
ArtifactQuoteCard::ArtifactQuoteCard(ArtifactQuote::Parsed quote,
                                     std::optional<std::function<void(const QString &)>> onOpen,
                                     bool onAccent, std::function<void(QMenu &)> rowMenu,
                                     QWidget *parent)
    : QWidget(parent)
    , m_quote(std::move(quote))
    , m_onAccent(onAccent)
    , m_symbol(new TWSymbolView(QStringLiteral("text.quote"), 10))
    , m_excerpt(new QuoteExcerptLabel(m_quote.excerpt, std::move(rowMenu), nullptr))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2 + 8, 2, 0, 2); // the 2-point bar and its spacing
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(m_symbol);
    if (onOpen) {
        auto *button = new QPushButton(literalButtonText(m_quote.filename));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(plainToolTip(QStringLiteral("Open ") + m_quote.filename));
        QFont font = kitFont(Tokens::typeCaption);
        font.setUnderline(true);
        button->setFont(font);
        // The sheet sets no colour, which leaves the text colour to the palette that restyle()
        // assigns.
        button->setStyleSheet(
            QStringLiteral("QPushButton{border:none;padding:0;text-align:left;}"));
        // The lambda holds its own copies of the callback and the id and reads nothing from the
        // card.
        connect(button, &QPushButton::clicked, this,
                [open = *onOpen, id = m_quote.objectID] { open(id); });
        m_open = button;
        header->addWidget(button);
    } else {
        m_name = new QLabel(m_quote.filename);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setFont(kitFont(Tokens::typeCaption));
        header->addWidget(m_name);
    }
    header->addStretch(1);
    column->addLayout(header);
    m_excerpt->setFont(kitFont(Tokens::typeBody));
    column->addWidget(m_excerpt);
    setAccessibleName(QStringLiteral("Quoted from ") + m_quote.filename + QStringLiteral(": ")
                      + m_quote.excerpt);
    // Must come after the children are built: restyle() uses m_symbol without a null check.
    restyle();
}

// On the accent bubble the colours are fixed whites. Elsewhere they are resolved against this
// widget's current palette, so they go stale when it changes and changeEvent() has to run this
// again.
void ArtifactQuoteCard::restyle()
{
    const QColor header
        = m_onAccent ? withAlpha(Qt::white, 0.8) : Tokens::inkSecondary.resolve(this);
    const QColor excerpt = m_onAccent ? QColor(Qt::white) : Tokens::ink.resolve(this);
    // Labels and buttons take their text colour from different palette roles, so the helper sets
    // all three. The null check covers whichever of m_open and m_name was not created.
    const auto paint = [](QWidget *widget, const QColor &color) {
        if (!widget)
            return;
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    };
    paint(m_open, header);
    paint(m_name, header);
    paint(m_excerpt, excerpt);
    paint(m_symbol, header);
    // HexArgb keeps the header's alpha; the default form of name() would drop it and give plain
    // white.
    if (m_onAccent)
        m_symbol->setColor({header.name(QColor::HexArgb), header.name(QColor::HexArgb)});
    else
        m_symbol->setColor(Tokens::inkSecondary);
}

// The bar fills the 2 pixels that the layout's left margin leaves free. For a card 40 high it runs
// from y = 2 to y = 38, level with the content.
void ArtifactQuoteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_onAccent ? withAlpha(Qt::white, 0.55) : Tokens::accent.resolve(this));
    p.drawRoundedRect(QRectF(0, 2, 2, height() - 4), 1, 1);
}

void ArtifactQuoteCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Queued, so the restyle runs after the current palette change has been delivered. It sets
    // palettes on the children only, so it does not trigger this branch again. A card destroyed in
    // the meantime drops the call, and accent cards need none because their colours are fixed.
    if (event->type() == QEvent::PaletteChange && !m_onAccent)
        QMetaObject::invokeMethod(
            this, [this] { restyle(); }, Qt::QueuedConnection);
}

ArtifactImageThumb::ArtifactImageThumb(ArtifactRef attachment, ArtifactLoad load,
                                       LocalFileOpener open, QWidget *parent)
    : QAbstractButton(parent)
    , m_attachment(std::move(attachment))
    , m_load(std::move(load))
    , m_open(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Open ") + m_attachment.filename);
    connect(this, &QAbstractButton::clicked, this, [this] { fetchAndOpen(); });
}

// Each side is limited on its own, so the proportions may change: a 400 × 100 picture gets a 220 ×
// 100 frame, and paintEvent() crops to fit. A 50 × 40 picture keeps its size.
QSize ArtifactImageThumb::sizeHint() const
{
    if (!m_image)
        return placeholderSize;
    return m_image->size().boundedTo(maximumPicture).expandedTo(QSize(1, 1));
}

void ArtifactImageThumb::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // The fetch waits for the first show, so a thumbnail that is not shown costs nothing. The flag
    // is set before the call and not cleared, so hiding and showing again neither repeats a load
    // nor retries a failed one.
    if (!m_started) {
        m_started = true;
        loadPicture();
    }
}

// A QCoro task starts at once and runs on after its Task object is dropped, which is why
// showEvent() can ignore the result.
QCoro::Task<> ArtifactImageThumb::loadPicture()
{
    if (m_image || m_failed)
        co_return;
    QPointer<ArtifactImageThumb> self(this);
    // The local copy keeps the callable alive while its coroutine is suspended, even if the widget
    // and m_load are destroyed.
    const ArtifactLoad load = m_load;
    const std::optional<QByteArray> bytes = co_await load(m_attachment.objectId);
    if (!self)
        co_return;
    if (bytes) {
        QBuffer buffer;
        buffer.setData(*bytes);
        // The reader opens the closed buffer itself and detects the format from the bytes, not
        // from the file name.
        QImageReader reader(&buffer);
        QImage picture = reader.read();
        if (!picture.isNull())
            m_image = std::move(picture);
    }
    // Missing bytes and bytes that do not decode both end here as a failure.
    m_failed = !m_image;
    // sizeHint() has changed from the placeholder to the picture; without this call the layout
    // would keep the old size.
    updateGeometry();
    update();
    // Emitted on failure too, and last, so that slots see the final image() and failed().
    Q_EMIT loaded();
}

QCoro::Task<> ArtifactImageThumb::fetchAndOpen()
{
    // Runs to its end even when the thumbnail goes away.
    const ArtifactLoad load = m_load;
    const ArtifactRef attachment = m_attachment;
    const LocalFileOpener open = m_open;
    // The bytes are fetched again instead of reusing the decoded picture, so the opened file holds
    // the attachment as delivered. After this point only local copies are used, and no QPointer is
    // needed.
    const std::optional<QByteArray> bytes = co_await load(attachment.objectId);
    if (bytes)
        openArtifactData(*bytes, attachment.filename, attachment.objectId, open);
}

void ArtifactImageThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QPainterPath outline = roundedOutline(area);
    // The clip applies to the content only. Were it still active for the border, it would cut off
    // the outer half of the stroke.
    p.save();
    p.setClipPath(outline);
    if (m_image) {
        // Filled: scaled to cover the frame, the overflow clipped.
        const QSizeF scaled
            = QSizeF(m_image->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so the overflow is cut equally on both sides: a 400 × 100 picture in a 220 ×
        // 100 frame starts at x = 110 − 200 = −90 and loses 90 on each side.
        const QRectF target(area.center().x() - scaled.width() / 2,
                            area.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *m_image);
    } else {
        p.fillRect(area, Tokens::surface.resolve(this));
        const QColor tertiary = Tokens::inkTertiary.resolve(this);
        const QString symbol
            = m_failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("photo");
        QFont font = kitFont(Tokens::typeCaption);
        const QFontMetrics metrics(font);
        const int side = 14;
        // Leaves room for the icon, the gap and 8 pixels at either end: 160 − 14 − 8 − 16 = 122
        // for the name at placeholder size.
        const QString name = metrics.elidedText(m_attachment.filename, Qt::ElideRight,
                                                int(area.width()) - side - 8 - 16);
        const int width = side + 8 + metrics.horizontalAdvance(name);
        // Icon, gap and elided name are centred together as one block.
        const qreal left = area.center().x() - width / 2.0;
        paintKitIcon(p, QRectF(left, area.center().y() - side / 2.0, side, side), symbol, tertiary);
        p.setFont(font);
        p.setPen(tertiary);
        p.drawText(QRectF(left + side + 8, area.top(), width, area.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    p.restore();
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

ArtifactFileChip::ArtifactFileChip(ArtifactRef attachment, ArtifactLoad load, LocalFileOpener open,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_attachment(std::move(attachment))
    , m_load(std::move(load))
    , m_open(std::move(open))
    , m_doc(new TWSymbolView(QStringLiteral("doc"), 14))
    , m_loader(new TWLoader(TWLoader::Scale::Inline))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Open ") + m_attachment.filename);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_doc->setColor(Tokens::ink);
    auto *name = new TWText(m_attachment.filename, Tokens::typeCaption, Tokens::ink);
    name->setElided(true);
    auto *size = new TWText(formatByteCount(m_attachment.sizeBytes), Tokens::typeCaption,
                            Tokens::inkTertiary);
    auto *download = new TWSymbolView(QStringLiteral("arrow.down.circle"), 14);
    download->setColor(Tokens::inkTertiary);
    for (QWidget *part : {static_cast<QWidget *>(m_loader), static_cast<QWidget *>(m_doc),
                          static_cast<QWidget *>(name), static_cast<QWidget *>(size),
                          static_cast<QWidget *>(download)}) {
        // The parts let mouse events through, so a press anywhere on the chip reaches the button
        // itself.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(part);
    }
    // Matches the initial m_busy of false. Hidden widgets take no room in the layout, so the
    // loader and the document icon share one place.
    m_loader->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            fetchAndOpen();
    });
}

QSize ArtifactFileChip::sizeHint() const
{
    return layout()->sizeHint();
}

// Changes the flag and both icons together, so that they cannot disagree.
void ArtifactFileChip::setBusy(bool busy)
{
    m_busy = busy;
    m_loader->setVisible(busy);
    m_doc->setVisible(!busy);
}

QCoro::Task<> ArtifactFileChip::fetchAndOpen()
{
    // Set before the first suspension, so that a second click already finds the chip busy.
    setBusy(true);
    QPointer<ArtifactFileChip> self(this);
    const ArtifactLoad load = m_load;
    const ArtifactRef attachment = m_attachment;
    const LocalFileOpener open = m_open;
    const std::optional<QByteArray> bytes = co_await load(attachment.objectId);
    if (bytes)
        openArtifactData(*bytes, attachment.filename, attachment.objectId, open);
    // The file is opened even if the chip is gone; only the chip's own state depends on `self`.
    // finished() also follows a failed fetch, and busy() is already false when its slots run.
    if (self) {
        setBusy(false);
        Q_EMIT finished();
    }
}

void ArtifactFileChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = roundedOutline(rect());
    p.fillPath(outline, Tokens::surface.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.drawPath(outline);
}

ArtifactAttachmentsView::ArtifactAttachmentsView(const QList<ArtifactRef> &attachments,
                                                 ArtifactLoad load, LocalFileOpener open,
                                                 QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Each element gets its own copies of `load` and `open`.
    for (const ArtifactRef &attachment : attachments) {
        QWidget *element = attachment.kind == QLatin1String("image")
            ? static_cast<QWidget *>(new ArtifactImageThumb(attachment, load, open))
            : static_cast<QWidget *>(new ArtifactFileChip(attachment, load, open));
        element->setObjectName(attachment.objectId);
        column->addWidget(element, 0, Qt::AlignLeft);
    }
    // A parent layout skips a hidden widget along with its spacing; an empty visible one would
    // still leave a gap.
    if (attachments.isEmpty())
        hide();
}
