#pragma once

#include "api/artifact_ref.h"
#include "discussion/composer/artifact_quote.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMenu;
class QLabel;
class TWLoader;
class TWSymbolView;

// Fetches one artifact's bytes; nothing when it cannot.
using ArtifactLoad = std::function<QCoro::Task<std::optional<QByteArray>>(QString objectId)>;
// Opens a local file with the person's default application (the system's by default).
using LocalFileOpener = std::function<void(const QString &path)>;
void openWithSystem(const QString &path);
// Asks the person where to save; an empty path when they cancel (a file dialog by default).
using SaveLocationChooser = std::function<QString(const QString &suggestedName)>;
QString chooseWithDialog(const QString &suggestedName);

// The file name an artifact is written under: the file name (else the object id) without any
// folder part; the object id when that leaves nothing usable.
QString artifactFileName(const QString &filename, const QString &objectID);
// Writes the bytes into a fresh private folder (0700) as a 0600 file without execute bits and
// opens it; nothing happens when the write fails. The path written, when it was.
std::optional<QString> openArtifactData(const QByteArray &data, const QString &filename,
                                        const QString &objectID,
                                        const LocalFileOpener &open = openWithSystem);
// Asks where to save a copy and writes it atomically there; true once written.
bool saveArtifactData(const QByteArray &data, const QString &suggestedName, const QString &objectID,
                      const SaveLocationChooser &choose = chooseWithDialog);

// A quoted file excerpt above a message body: a bar, the file's name (a button opening the
// object when `onOpen` is given) and the excerpt as plain text, all white on the accent
// bubble. A secondary click on the excerpt offers the row's own menu.
class ArtifactQuoteCard : public QWidget
{
    Q_OBJECT

public:
    // `onOpen` none: the name is plain text; `rowMenu` fills the excerpt's context menu.
    ArtifactQuoteCard(ArtifactQuote::Parsed quote,
                      std::optional<std::function<void(const QString &)>> onOpen, bool onAccent,
                      std::function<void(QMenu &)> rowMenu, QWidget *parent = nullptr);

    QAbstractButton *openButton() const { return m_open; }
    QLabel *excerptLabel() const { return m_excerpt; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    ArtifactQuote::Parsed m_quote;
    bool m_onAccent;
    QAbstractButton *m_open = nullptr;
    QLabel *m_name = nullptr;
    TWSymbolView *m_symbol;
    QLabel *m_excerpt;
};

// An image attachment: its picture (at most 220 × 160, filled and clipped), a placeholder while
// it loads, a warning once loading failed. It loads once while it lives; a click fetches again
// and opens the file, every time.
class ArtifactImageThumb : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr QSize maximumPicture {220, 160};
    static constexpr QSize placeholderSize {160, 90};

    ArtifactImageThumb(ArtifactRef attachment, ArtifactLoad load, LocalFileOpener open,
                       QWidget *parent = nullptr);

    const std::optional<QImage> &image() const { return m_image; }
    bool failed() const { return m_failed; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> loadPicture();
    QCoro::Task<> fetchAndOpen();

    ArtifactRef m_attachment;
    ArtifactLoad m_load;
    LocalFileOpener m_open;
    std::optional<QImage> m_image;
    bool m_failed = false;
    bool m_started = false;
};

// Any other attachment: "doc" (a loader while busy), the file name, its size and a download
// mark. A click fetches and opens the file; clicks while busy are ignored.
class ArtifactFileChip : public QAbstractButton
{
    Q_OBJECT

public:
    ArtifactFileChip(ArtifactRef attachment, ArtifactLoad load, LocalFileOpener open,
                     QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetchAndOpen();
    void setBusy(bool busy);

    ArtifactRef m_attachment;
    ArtifactLoad m_load;
    LocalFileOpener m_open;
    bool m_busy = false;
    TWSymbolView *m_doc;
    TWLoader *m_loader;
};

// A message's attachments, in order: thumbnails for kind "image" (exactly), chips otherwise.
// Empty, it takes no space.
class ArtifactAttachmentsView : public QWidget
{
    Q_OBJECT

public:
    ArtifactAttachmentsView(const QList<ArtifactRef> &attachments, ArtifactLoad load,
                            LocalFileOpener open = openWithSystem, QWidget *parent = nullptr);
};
