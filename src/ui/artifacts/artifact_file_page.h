#pragma once

#include "ui/artifacts/artifact_authors.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/artifacts/artifact_screen_services.h"
#include "ui/composer/artifact_views.h"
#include "ui/kit/selectable_text_view.h"

#include <QDateTime>
#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stop_token>
#include <utility>

class WebHTMLView;
class ArtifactSVGView;
class QLabel;
class QPushButton;
class QTextDocument;
class QVBoxLayout;
class TWLoader;
class TWSegmentedControl;
class TWSymbolView;
class TWText;

// The page of one file an agent produced: its kind symbol, name, meta line and authors; Open,
// "Save a copy…", "Copy text" and, for an HTML page, the publish control; then the preview the
// object page loaded, by its phase: the picture, the SVG drawing, Markdown with its diagrams or
// its source, plain or extracted text, the sandboxed HTML page or its source, a notice, or a
// skeleton. A Markdown file longer than `longMarkdown` characters is built into its document on a
// worker thread of the page's own, one build at a time, a newer one stopping and superseding an
// older; meanwhile the page shows the skeleton (or, drawing the same text again, the document it
// shows, whose height it keeps while the new one goes in), and while the document goes in its
// skeleton stays below it; plain text longer than a stretch of the text view goes in the same
// way, over turns with the skeleton below. A picture is decoded and framed on that thread too,
// the skeleton standing until it shows in one step. Open and Save fetch the
// whole file (one at a time) and finish even when the page has gone. A selection it shows can be
// handed to the object page to discuss. When shown it marks the stall context with its
// presentation. Main thread; built once per object page.
class ArtifactFilePage final : public ArtifactFileView
{
    Q_OBJECT
public:
    using Phase = ObjectDetailViewModel::ArtifactPhase;
    using Presentation = ObjectArtifact::Presentation;

    // Where Open and Save put the bytes (the desktop's by default).
    struct Files
    {
        LocalFileOpener open = openWithSystem;
        SaveLocationChooser chooseSaveLocation = chooseWithDialog;
    };

    static inline const QString truncatedNote
        = QStringLiteral("Showing the first part of the file. Open it to read the rest.");
    static inline const QString undrawableImage
        = QStringLiteral("This image couldn't be displayed.");
    static inline const QString goneAuthorsNote = QStringLiteral("· no longer in this workspace");
    static constexpr int longMarkdown = 8 * 1024;

    ArtifactFilePage(ArtifactFileInputs inputs, const ArtifactScreenServices &services, Files files,
                     QWidget *parent = nullptr);
    ~ArtifactFilePage() override;

    void setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref) override;
    void setPhase(const Phase &phase) override;

    // "photo", "doc.richtext", "doc", "chevron.left.forward.slash", "doc.text", "doc.plaintext".
    static QString kindSymbol(const ArtifactRef &ref);
    // The type label, the size when known, and the age ("—" when the time does not parse).
    static QString metaLine(const ArtifactRef &ref, const QString &createdAt, const QDateTime &now);
    // "artifact:" and the presentation's case name.
    static QString stallSurface(Presentation presentation);
    // Every presentation with the surface it marks, in the presentations' order: what the page
    // can show the stall watchdog's context.
    static const QList<std::pair<Presentation, QString>> &stallSurfaces();

    Presentation presentation() const { return m_presentation; }
    const QList<ArtifactAuthors::Author> &authors() const { return m_authors; }
    bool busy() const { return m_busy; }
    bool showsSource() const { return m_showSource; }
    // Whether a Markdown document is being built for the page, or a picture decoded.
    bool isBuilding() const { return m_building; }
    void openFile();
    void saveCopy();
    void copyText();

    TWText *nameView() const { return m_name; }
    TWText *metaView() const { return m_meta; }
    QWidget *authorsRow() const { return m_authorsRow; }
    TWText *authorNames() const { return m_authorNames; }
    TWText *goneNote() const { return m_gone; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *copyButton() const { return m_copy; }
    QWidget *publishControl() const { return m_publish; }
    TWLoader *busyLoader() const { return m_loader; }
    TWSegmentedControl *sourceControl() const { return m_sourceControl; }
    SelectableTextView *textView() const { return m_text; }
    // Made for the first HTML page shown; nullptr before.
    WebHTMLView *htmlView() const { return m_html; }
    ArtifactSVGView *svgView() const { return m_svg; }
    QLabel *imageView() const { return m_image; }
    QWidget *notice() const { return m_notice; }
    TWText *noticeText() const { return m_noticeText; }
    TWText *truncationNote() const { return m_truncated; }
    QWidget *skeleton() const { return m_skeleton; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Diagrams;

    QWidget *buildHeader();
    QWidget *buildActions();
    void rebuildAuthors();
    void refreshContent();
    void drawMarkdown(bool dark);
    void showBuilt(quint64 build, std::shared_ptr<const QTextDocument> document,
                   std::shared_ptr<Diagrams> diagrams);
    // Plain text, and a long text going in over turns (kept at its height when it is the shown
    // one drawn again).
    void showPlain(const QString &text);
    void showLong(const SelectableTextView::Content &content, bool redraw);
    void stopBuilding();
    void refreshCopy();
    void showOnly(QWidget *content);
    void showNotice(const QString &message);
    // A picture is decoded, and framed at the page's width (scaled to it, its corners rounded
    // and ringed by the hairline), off the main thread.
    void showPicture();
    int imageWidth() const;
    static QImage framedPicture(const QImage &picture, int width, qreal ratio,
                                const QColor &hairline);
    void showFramed(const QImage &framed, int width);
    void fitImage();
    void setBusy(bool busy);
    QCoro::Task<> fetchAndUse(bool save);

    const ArtifactScreenServices &m_services;
    Files m_files;
    // The Markdown builds: the latest one's number and stop, and the text the shown document was
    // built from.
    QThreadPool m_builder;
    quint64 m_builds = 0;
    std::stop_source m_buildStop;
    bool m_building = false;
    std::optional<QString> m_builtFrom;
    // Whether the build draws the shown text again, and whether its document going in keeps the
    // text's height.
    bool m_redraw = false;
    bool m_holdHeight = false;
    std::optional<MemoryObjectDetailDTO> m_object;
    std::optional<ArtifactRef> m_ref;
    Phase m_phase;
    Presentation m_presentation = Presentation::PlainText;
    QList<ArtifactAuthors::Author> m_authors;
    bool m_showSource = false;
    bool m_busy = false;
    bool m_didCopy = false;
    QImage m_picture;
    // The width the shown or coming frame of the picture is for, and the latest frame asked for.
    int m_framedWidth = 0;
    quint64 m_fits = 0;
    std::shared_ptr<std::atomic<quint64>> m_fit = std::make_shared<std::atomic<quint64>>(0);

    TWSymbolView *m_symbol = nullptr;
    TWText *m_name = nullptr;
    TWText *m_meta = nullptr;
    QWidget *m_authorsRow = nullptr;
    QWidget *m_avatars = nullptr;
    TWText *m_authorNames = nullptr;
    TWText *m_gone = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_copy = nullptr;
    QWidget *m_publish = nullptr;
    TWLoader *m_loader = nullptr;
    QVBoxLayout *m_content = nullptr;
    TWSegmentedControl *m_sourceControl = nullptr;
    SelectableTextView *m_text = nullptr;
    WebHTMLView *m_html = nullptr;
    ArtifactSVGView *m_svg = nullptr;
    QLabel *m_image = nullptr;
    QWidget *m_notice = nullptr;
    TWText *m_noticeText = nullptr;
    TWText *m_truncated = nullptr;
    QWidget *m_skeleton = nullptr;
};
