/*
 * Shows one artifact: its name, facts and authors, a row of actions, and a content area that picks
 * its view by phase. Setting the file or the phase stores the new state and ends in one redraw,
 * which first stops a running build. Long markdown and pictures are built on a single worker
 * thread and posted back with a build number, and a result whose number is no longer current is
 * dropped. Opening and saving fetch the bytes in a coroutine that may outlive the page.
 */
#include "artifact_file_page.h"

#include "agents/adapters/agent_client_texts.h"
#include "diagnostics/debug_mirror/stall_context.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "teams/recipe_store.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_skeletons.h"
#include "ui/artifacts/artifact_svg_view.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/hosting/hosted_publish_file_buttons.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/tokens.h"
#include "ui/web/web_surfaces.h"

#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

// The page's diagrams: the renderer's picture for the appearance, else queued (the block shows
// as code until the renderer announces it). Where no web page can be shown the renderer never
// draws, and the block says why. A document may be built on a worker thread: it reads the
// pictures as they stood when it began, and once back on the main thread `settle` marks those it
// asked for as just shown and queues the missing ones.
class ArtifactFilePage::Diagrams final : public MarkdownDiagrams
{
public:
    // Takes its copy of the pictures on the thread that makes it, so that lookups during a build
    // need not touch the renderer.
    Diagrams(MermaidRenderer &renderer, std::optional<QString> webOff, bool dark)
        : m_renderer(renderer)
        , m_webOff(std::move(webOff))
        , m_dark(dark)
        , m_pictures(m_webOff ? QHash<QString, MermaidPicture>() : renderer.cachedPictures())
    { }
    std::optional<MermaidPicture> diagram(const QString &language, const QString &source) override
    {
        Q_UNUSED(language)
        if (m_webOff)
            return std::nullopt;
        // Written by the thread that builds the document and read by settle only after that build
        // is done, so the list needs no lock.
        m_asked.append(source);
        const auto found = m_pictures.constFind(MermaidRenderer::cacheKey(source, m_dark));
        if (found == m_pictures.constEnd())
            return std::nullopt;
        return *found;
    }
    std::optional<QString> undrawnReason(const QString &language) const override
    {
        Q_UNUSED(language)
        if (!m_webOff)
            return std::nullopt;
        return QStringLiteral("This diagram is shown as its code. ") + *m_webOff;
    }
    void settle()
    {
        for (const QString &source : std::as_const(m_asked))
            if (!m_renderer.attachment(source, m_dark))
                m_renderer.enqueue(source, m_dark);
        m_asked.clear();
    }

private:
    MermaidRenderer &m_renderer;
    std::optional<QString> m_webOff;
    bool m_dark;
    QHash<QString, MermaidPicture> m_pictures;
    QStringList m_asked;
};

namespace {

// A symbol the kit does not have gives a button with its title alone.
QPushButton *actionButton(const QString &title, const QString &symbol, const QString &name,
                          QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (hasKitIcon(symbol))
        button->setIcon(kitIcon(symbol, 28, Tokens::inkSecondary));
    return button;
}

} // namespace

ArtifactFilePage::ArtifactFilePage(ArtifactFileInputs inputs,
                                   const ArtifactScreenServices &services, Files files,
                                   QWidget *parent)
    : ArtifactFileView(std::move(inputs), parent)
    , m_services(services)
    , m_files(std::move(files))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    column->addWidget(buildActions());
    column->addWidget(new TWDivider(Qt::Horizontal, this));

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("artifactFile.content"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    m_sourceControl = new TWSegmentedControl(
        {{false, QStringLiteral("Rendered")}, {true, QStringLiteral("Source")}}, false,
        QStringLiteral("View"), content);
    m_sourceControl->setObjectName(QStringLiteral("artifactFile.sourceControl"));
    m_sourceControl->setFixedWidth(180);
    connect(m_sourceControl, &TWSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) {
                m_showSource = value.toBool();
                refreshContent();
            });
    m_content->addWidget(m_sourceControl, 0, Qt::AlignLeft);
    m_text = new SelectableTextView(content);
    m_text->setObjectName(QStringLiteral("artifactFile.text"));
    m_text->setOnDiscuss(this->inputs().onDiscuss);
    connect(m_text, &SelectableTextView::heightReported, this, [this](qreal height) {
        // The same text going in again keeps its height meanwhile: the page does not scroll.
        if (m_holdHeight && m_text->isApplying() && height < m_text->height())
            return;
        // Rounded up so that the last line is not cut: a height of 240.2 becomes 241. It is not
        // allowed below the text view's own minimum.
        m_text->setFixedHeight(int(std::ceil(std::max(height, SelectableTextView::minimumHeight))));
    });
    // The skeleton below a long document stays until the whole of it is in.
    connect(m_text, &SelectableTextView::applied, this, [this] {
        // When the text is not the part on show, the skeleton may be standing in for a newer
        // build, so it is left alone.
        if (m_skeleton && m_text->isVisibleTo(this))
            m_skeleton->hide();
        // The hold lasts for one application of the text. Clearing it here lets the measured
        // height go in, even when it is smaller than the one kept meanwhile.
        if (!std::exchange(m_holdHeight, false))
            return;
        if (const auto height = m_text->measuredHeight(m_text->viewport()->width()))
            m_text->setFixedHeight(int(std::ceil(*height)));
    });
    // Jobs run one at a time in the order they were started, so a new build waits until a stopped
    // one has noticed its stop request.
    m_builder.setMaxThreadCount(1);
    m_content->addWidget(m_text);
    m_svg
        = new ArtifactSVGView(m_services.mermaid, m_services.sleeper, m_services.shimmer, content);
    m_content->addWidget(m_svg);
    m_image = new QLabel(content);
    m_image->setObjectName(QStringLiteral("artifactFile.image"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->addWidget(m_image);
    m_notice = new QWidget(content);
    m_notice->setObjectName(QStringLiteral("artifactFile.notice"));
    m_notice->setAutoFillBackground(true);
    m_notice->setBackgroundRole(QPalette::AlternateBase);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(8);
    auto *noticeSymbol = new TWSymbolView(QStringLiteral("doc"), 14, m_notice);
    noticeSymbol->setColor(Tokens::inkTertiary);
    noticeRow->addWidget(noticeSymbol);
    m_noticeText = new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary, m_notice);
    m_noticeText->setWordWrap(true);
    noticeRow->addWidget(m_noticeText, 1);
    m_content->addWidget(m_notice);
    m_truncated = new TWText(truncatedNote, Tokens::typeCaption, Tokens::inkTertiary, content);
    m_truncated->setObjectName(QStringLiteral("artifactFile.truncated"));
    m_content->addWidget(m_truncated);
    column->addWidget(content);

    // Queued: a diagram that fails at once announces it from inside the draw that asked for it,
    // which has to finish before the page draws again.
    connect(
        &m_services.mermaid, &MermaidRenderer::changed, this,
        [this] {
            // The source view shows the text itself, so a new picture changes nothing there.
            if (m_phase.kind == Phase::Case::Text && m_presentation == Presentation::Markdown
                && !m_showSource)
                refreshContent();
        },
        Qt::QueuedConnection);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &ArtifactFilePage::rebuildAuthors);
    // Gives the new views their first visibility; without it they would all appear together when
    // the page is shown.
    refreshContent();
}

ArtifactFilePage::~ArtifactFilePage()
{
    // A build under way reads nothing of the page, but posts to it: it ends first.
    m_buildStop.request_stop();
    // This also waits for framing jobs. Calls they have already posted to the page are discarded
    // by Qt when the page is destroyed.
    m_builder.waitForDone();
}

QWidget *ArtifactFilePage::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_symbol = new TWSymbolView(QStringLiteral("doc"), 20, header);
    m_symbol->setObjectName(QStringLiteral("artifactFile.kind"));
    m_symbol->setColor(Tokens::inkSecondary);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, header);
    m_name->setObjectName(QStringLiteral("artifactFile.name"));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_name);
    m_meta = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, header);
    m_meta->setObjectName(QStringLiteral("artifactFile.meta"));
    texts->addWidget(m_meta);
    m_authorsRow = new QWidget(header);
    m_authorsRow->setObjectName(QStringLiteral("artifactFile.authors"));
    auto *authors = new QHBoxLayout(m_authorsRow);
    authors->setContentsMargins(0, 4, 0, 0);
    authors->setSpacing(8);
    m_avatars = new QWidget(m_authorsRow);
    auto *avatars = new QHBoxLayout(m_avatars);
    avatars->setContentsMargins(0, 0, 0, 0);
    avatars->setSpacing(-6);
    authors->addWidget(m_avatars);
    m_authorNames = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_authorsRow);
    authors->addWidget(m_authorNames);
    m_gone = new TWText(goneAuthorsNote, Tokens::typeCaption, Tokens::inkTertiary, m_authorsRow);
    authors->addWidget(m_gone);
    authors->addStretch();
    texts->addWidget(m_authorsRow);
    row->addLayout(texts, 1);
    return header;
}

QWidget *ArtifactFilePage::buildActions()
{
    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_open = actionButton(QStringLiteral("Open"), QStringLiteral("arrow.up.forward.app"),
                          QStringLiteral("artifactFile.open"), m_actions);
    connect(m_open, &QPushButton::clicked, this, &ArtifactFilePage::openFile);
    row->addWidget(m_open);
    m_save = actionButton(QStringLiteral("Save a copy…"), QStringLiteral("square.and.arrow.down"),
                          QStringLiteral("artifactFile.save"), m_actions);
    connect(m_save, &QPushButton::clicked, this, &ArtifactFilePage::saveCopy);
    row->addWidget(m_save);
    m_copy = actionButton(QStringLiteral("Copy text"), QStringLiteral("doc.on.doc"),
                          QStringLiteral("artifactFile.copy"), m_actions);
    connect(m_copy, &QPushButton::clicked, this, &ArtifactFilePage::copyText);
    row->addWidget(m_copy);
    // The publish control is inserted just before this loader, which therefore has to be in the
    // row before any file is set.
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, m_actions);
    m_loader->hide();
    row->addWidget(m_loader);
    row->addStretch();
    return m_actions;
}

// Only refs of kind "text" get as far as the file name. HTML is tested before markdown, and either
// the type or the ending is enough: "Report.HTM" gets the code symbol whatever its MIME type.
QString ArtifactFilePage::kindSymbol(const ArtifactRef &ref)
{
    if (ref.kind == QLatin1String("image"))
        return QStringLiteral("photo");
    if (ref.kind == QLatin1String("document"))
        return QStringLiteral("doc.richtext");
    if (ref.kind != QLatin1String("text"))
        return QStringLiteral("doc");
    const QString name = ref.filename.toLower();
    if (ref.mime.toLower() == QLatin1String("text/html") || name.endsWith(QLatin1String(".html"))
        || name.endsWith(QLatin1String(".htm")))
        return QStringLiteral("chevron.left.forward.slash");
    if (ObjectArtifact::isMarkdown(ref))
        return QStringLiteral("doc.text");
    return QStringLiteral("doc.plaintext");
}

// Joins the type, size and age with dots and leaves out what is not known. A size below 1 and an
// empty date add nothing, while a date that cannot be parsed shows as a dash.
QString ArtifactFilePage::metaLine(const ArtifactRef &ref, const QString &createdAt,
                                   const QDateTime &now)
{
    QString line = ObjectArtifact::typeLabel(ref);
    if (ref.sizeBytes >= 1)
        line += QStringLiteral(" · ") + formatByteCount(ref.sizeBytes);
    if (!createdAt.isEmpty()) {
        const std::optional<QDateTime> date = AgentClientText::parseFlexibleDate(createdAt);
        const QString age
            = date ? AgentClientText::relativeAgeText(*date, now) : QStringLiteral("—");
        if (!age.isEmpty())
            line += QStringLiteral(" · ") + age;
    }
    return line;
}

// Built once, on first use. The Svg presentation, for instance, becomes "artifact:svg"; a
// presentation missing from the list is reported with the same word as None.
const QList<std::pair<ArtifactFilePage::Presentation, QString>> &ArtifactFilePage::stallSurfaces()
{
    static const QList<std::pair<Presentation, QString>> surfaces = [] {
        const std::pair<Presentation, const char *> names[] {
            {Presentation::Markdown, "markdown"}, {Presentation::PlainText, "plainText"},
            {Presentation::Image, "image"},       {Presentation::Svg, "svg"},
            {Presentation::Html, "html"},         {Presentation::ExtractedText, "extractedText"},
            {Presentation::None, "none"}};
        QList<std::pair<Presentation, QString>> out;
        for (const auto &[presentation, name] : names)
            out.append({presentation, QStringLiteral("artifact:") + QLatin1String(name)});
        return out;
    }();
    return surfaces;
}

QString ArtifactFilePage::stallSurface(Presentation presentation)
{
    for (const auto &[shown, surface] : stallSurfaces()) {
        if (shown == presentation)
            return surface;
    }
    return QStringLiteral("artifact:none");
}

void ArtifactFilePage::setFile(const MemoryObjectDetailDTO &object, const ArtifactRef &ref)
{
    // Compared before the stored ref is overwritten, as it decides below whether the skeleton and
    // the publish control can stay.
    const bool sameFile = m_ref == ref;
    m_object = object;
    m_ref = ref;
    const Presentation presentation = ObjectArtifact::presentation(
        ref, ObjectArtifact::extractedText(object.content).has_value());
    m_symbol->setSymbol(kindSymbol(ref));
    m_name->setText(ref.filename);
    m_meta->setText(metaLine(ref, object.createdAt, m_services.clock.now()));
    // Needs the object stored above, and has to run before the publish control is made, which
    // takes its agent from the authors found here.
    rebuildAuthors();
    // A hidden page does not report itself; the show event does so when the page appears.
    if (isVisible())
        m_services.stall.setSurface(stallSurface(presentation));
    // The publish control and the skeleton are made again only for another file.
    if (!sameFile || !m_skeleton || presentation != m_presentation) {
        m_presentation = presentation;
        delete m_skeleton;
        m_skeleton = new ArtifactContentSkeletonView(
            m_services.shimmer, ArtifactContentSkeleton {presentation, 0, std::nullopt},
            m_content->parentWidget());
        // The last item is the note about cut text, so the skeleton goes between the other content
        // and that note. It therefore stands below the text view, which is what showLong relies
        // on.
        m_content->insertWidget(m_content->count() - 1, m_skeleton);
        delete m_publish;
        m_publish = nullptr;
        if (presentation == Presentation::Html) {
            // The first author matched to an agent is passed on. The human and guessed names are
            // skipped, and with no match the control gets no agent.
            std::optional<QString> agent;
            for (const ArtifactAuthors::Author &author : std::as_const(m_authors))
                if (author.isResolved && !author.isHuman) {
                    agent = author.agentID;
                    break;
                }
            m_publish = m_services.publish.makeButton(
                HostedPublishFileInputs {ref, inputs().loadBytes, agent, object.provenance.source},
                m_actions);
            // The cast holds because buildActions gives this widget a QHBoxLayout.
            auto *row = static_cast<QHBoxLayout *>(m_actions->layout());
            row->insertWidget(row->indexOf(m_loader), m_publish);
        }
    }
    refreshContent();
}

void ArtifactFilePage::setPhase(const Phase &phase)
{
    // An equal phase must not reach the redraw, which would stop a build under way and start it
    // over.
    if (m_phase == phase)
        return;
    m_phase = phase;
    refreshContent();
}

// Runs for each file set and again when the roster changes, so an author whose name was guessed
// takes the real one once the roster has it. Before the first file there is nothing to resolve.
void ArtifactFilePage::rebuildAuthors()
{
    if (!m_object)
        return;
    const QHash<QString, QString> retired = m_services.recipes.retiredNamesByAgentKey();
    m_authors = ArtifactAuthors::resolve(
        ArtifactAuthors::normalizedSources(*m_object),
        {m_services.roster.agents(), retired, m_services.claims, m_services.clock});
    QLayout *avatars = m_avatars->layout();
    clearLayout(*avatars, ClearedWidgets::DeleteNow);
    bool gone = false;
    for (int i = 0; i < m_authors.size(); ++i) {
        const ArtifactAuthors::Author &author = m_authors.at(i);
        gone = gone || !author.isResolved;
        // Four avatars at most, but the loop goes on to the end: a guessed name in sixth place
        // still has to turn on the note.
        if (i < 4)
            avatars->addWidget(authorAvatar(author, m_services.roster.agents(), m_services.recipes,
                                            20, m_avatars));
    }
    const QString names = ArtifactAuthors::joinedNames(m_authors);
    m_authorNames->setText(names);
    m_gone->setVisible(gone);
    m_authorsRow->setAccessibleName(QStringLiteral("Written by ") + names);
    m_authorsRow->setVisible(!m_authors.isEmpty());
}

// Hides every part but the given one. The web view does not exist before its first use, nor the
// skeleton before the first file, so null parts are skipped. showLong departs from this by
// bringing the skeleton back below the text.
void ArtifactFilePage::showOnly(QWidget *content)
{
    for (QWidget *part :
         {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_html),
          static_cast<QWidget *>(m_svg), static_cast<QWidget *>(m_image), m_notice, m_skeleton})
        if (part)
            part->setVisible(part == content);
}

void ArtifactFilePage::showNotice(const QString &message)
{
    m_noticeText->setText(message);
    showOnly(m_notice);
}

// Draws from the stored state alone, so a new file, phase, palette or choice of view can each
// simply call it. Stopping comes first, because a build begun for the old state must not replace
// the view chosen below.
void ArtifactFilePage::refreshContent()
{
    stopBuilding();
    const bool textLike = m_phase.kind == Phase::Case::Text || m_phase.kind == Phase::Case::Html;
    m_copy->setVisible(textLike);
    // The switch appears only where there are two forms to choose from; plain text, for one, has
    // no rendered form.
    m_sourceControl->setVisible(
        m_phase.kind == Phase::Case::Html
        || (m_phase.kind == Phase::Case::Text
            && (m_presentation == Presentation::Markdown || m_presentation == Presentation::Html)));
    m_truncated->setVisible(textLike && m_phase.cut);
    const bool dark = schemeOf(this) == ColorScheme::Dark;
    switch (m_phase.kind) {
    case Phase::Case::Idle:
    case Phase::Case::Loading:
        showOnly(m_skeleton);
        break;
    case Phase::Case::Unavailable:
        showNotice(m_phase.text);
        break;
    case Phase::Case::Image:
        showPicture();
        break;
    case Phase::Case::Svg:
        m_svg->setFile(m_phase.bytes, dark, m_ref ? m_ref->filename : QString());
        showOnly(m_svg);
        break;
    case Phase::Case::Html:
        if (m_showSource) {
            showPlain(m_phase.text);
        } else if (const auto off = m_services.sandbox.unavailableReason()) {
            // The hint can be followed, since the source switch stays visible throughout this
            // phase.
            showNotice(*off + QStringLiteral(" Choose Source to read the page's HTML."));
        } else {
            // The web view is made for the first page it shows.
            if (!m_html) {
                m_html = m_services.sandbox.makeHTMLView(m_content->parentWidget());
                m_content->insertWidget(m_content->indexOf(m_text) + 1, m_html);
            }
            m_html->setContent(m_phase.text, dark);
            showOnly(m_html);
        }
        break;
    case Phase::Case::Text:
        if (m_showSource
            || (m_presentation != Presentation::Markdown && m_presentation != Presentation::Html)) {
            showPlain(m_phase.text);
            // The text view now holds plain text, so the next markdown draw must not be taken for
            // a redraw of what is on show.
            m_builtFrom.reset();
        } else {
            drawMarkdown(dark);
        }
        break;
    }
    refreshCopy();
}

// Short documents are built and shown before this returns. Longer ones go to the worker and come
// back through showBuilt, with the skeleton or the earlier drawing on show meanwhile.
void ArtifactFilePage::drawMarkdown(bool dark)
{
    // A fresh source of diagrams for the appearance drawn now.
    auto diagrams = std::make_shared<Diagrams>(m_services.mermaid,
                                               m_services.sandbox.unavailableReason(), dark);
    const MarkdownStyles styles = MarkdownStyles::filePage(schemeOf(this));
    // Taken on the short path too, because showBuilt accepts only the current number.
    const quint64 build = ++m_builds;
    if (m_phase.text.size() <= longMarkdown) {
        std::shared_ptr<const QTextDocument> document
            = MarkdownTextRenderer::render(m_phase.text, styles, diagrams.get());
        showBuilt(build, std::move(document), std::move(diagrams));
        return;
    }
    // Drawing the same text again, the page keeps what it shows until the new one is built.
    const bool redraw
        = m_builtFrom == m_phase.text && m_text->content() && m_text->content()->isRich();
    // A finished diagram or a change of palette brings the same text here again, and keeping the
    // old drawing avoids a flash of skeleton. On a first draw there is nothing to keep.
    showOnly(redraw ? static_cast<QWidget *>(m_text) : m_skeleton);
    m_building = true;
    m_redraw = redraw;
    // A stop request cannot be taken back, so every build needs a stop source of its own.
    m_buildStop = std::stop_source();
    QThread *const main = thread();
    // The worker gets copies of the text and styles rather than the page's fields, which may
    // change while it runs. It uses the page only as the target of the posted call.
    m_builder.start(
        [this, build, main, text = m_phase.text, styles, diagrams, stop = m_buildStop.get_token()] {
            std::shared_ptr<QTextDocument> document
                = MarkdownTextRenderer::render(text, styles, diagrams.get(), stop);
            // The result of a stopped build is dropped here, and the document is freed on the
            // worker, where it still belongs.
            if (stop.stop_requested())
                return;
            // A QObject can be pushed to another thread only from the one it lives in, so the
            // worker hands the document over before posting it.
            document->moveToThread(main);
            QMetaObject::invokeMethod(
                this, [this, build, document, diagrams] { showBuilt(build, document, diagrams); },
                Qt::QueuedConnection);
        });
}

// Takes both the document built in place and the one posted by the worker, always on the main
// thread.
void ArtifactFilePage::showBuilt(quint64 build, std::shared_ptr<const QTextDocument> document,
                                 std::shared_ptr<Diagrams> diagrams)
{
    // A later draw, another file or another phase has taken over.
    if (build != m_builds)
        return;
    m_building = false;
    diagrams->settle();
    // This is still the text that was built, since a change of phase during a build raises the
    // build number. It lets the next draw recognise the same text.
    m_builtFrom = m_phase.text;
    if (m_phase.text.size() <= longMarkdown) {
        m_text->setContent(SelectableTextView::Content::rich(std::move(document)));
        showOnly(m_text);
        return;
    }
    showLong(SelectableTextView::Content::rich(std::move(document)), m_redraw);
}

// A text longer than one slice goes in by the long way. It is not treated as a redraw, so the
// height on show is not held.
void ArtifactFilePage::showPlain(const QString &text)
{
    if (text.size() <= SelectableTextView::sliceLength) {
        m_text->setContent(SelectableTextView::Content::plain(text));
        showOnly(m_text);
        return;
    }
    showLong(SelectableTextView::Content::plain(text), false);
}

void ArtifactFilePage::showLong(const SelectableTextView::Content &content, bool redraw)
{
    // A long text goes in at the width it is shown at, framed at a fixed height from the start
    // so that no layout lays it out at every width it asks about; the reported heights frame it
    // as it grows.
    if (m_text->QWidget::minimumHeight() != m_text->maximumHeight())
        m_text->setFixedHeight(std::max(m_text->height(), int(SelectableTextView::minimumHeight)));
    // Set before the content goes in, because the height handler reads it while the text is being
    // applied.
    m_holdHeight = redraw;
    showOnly(m_text);
    // Applies the layout now, so that the text view has its real width before the text is laid out
    // in it.
    m_content->activate();
    m_text->setContent(content);
    // Either the whole text is already in, or a redraw keeps the height it had; neither needs the
    // skeleton or a first measurement.
    if (!m_text->isApplying() || redraw)
        return;
    // Its first stretch shows whole at once, above the skeleton.
    if (m_skeleton)
        m_skeleton->show();
    if (m_text->isVisible())
        if (const auto height = m_text->measuredHeight(m_text->viewport()->width()))
            m_text->setFixedHeight(int(std::ceil(*height)));
}

// Both steps are needed: the stop request ends the work early, and the raised number turns away a
// result that is already posted. Reframing a picture has its own counter and is not affected.
void ArtifactFilePage::stopBuilding()
{
    if (!m_building)
        return;
    m_building = false;
    m_buildStop.request_stop();
    ++m_builds;
}

void ArtifactFilePage::refreshCopy()
{
    m_copy->setText(m_didCopy ? QStringLiteral("Copied") : QStringLiteral("Copy text"));
    m_copy->setIcon(kitIcon(m_didCopy ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                            28, Tokens::inkSecondary));
}

void ArtifactFilePage::showPicture()
{
    // Only the header is read here: the picture is decoded and framed on the builder's thread,
    // and shown in one step once it is; the skeleton stands meanwhile.
    QBuffer bytes;
    bytes.setData(m_phase.bytes);
    bytes.open(QIODevice::ReadOnly);
    m_picture = QImage();
    m_framedWidth = 0;
    // Frames still being made for the previous picture carry an older number. They are dropped,
    // either before the work starts or when they arrive.
    m_fit->store(++m_fits);
    if (!QImageReader(&bytes).canRead()) {
        showNotice(undrawableImage);
        return;
    }
    m_image->setAccessibleName(m_ref ? m_ref->filename : QString());
    showOnly(m_skeleton);
    m_building = true;
    m_buildStop = std::stop_source();
    const quint64 build = ++m_builds;
    // The width, pixel ratio and line colour are read here, as the worker must not ask a widget
    // for them.
    const int width = imageWidth();
    m_builder.start([this, build, width, bytes = m_phase.bytes, ratio = devicePixelRatioF(),
                     hairline = Tokens::hairline.resolve(this), stop = m_buildStop.get_token()] {
        const QImage picture = QImage::fromData(bytes);
        if (stop.stop_requested())
            return;
        const QImage framed
            = picture.isNull() ? QImage() : framedPicture(picture, width, ratio, hairline);
        if (stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, build, picture, framed, width] {
                if (build != m_builds)
                    return;
                m_building = false;
                // A header that could be read does not promise a whole picture, so a failed decode
                // ends in the same notice.
                if (picture.isNull()) {
                    showNotice(undrawableImage);
                    return;
                }
                // The full picture is kept beside the framed one, so that another width can be
                // framed without decoding again.
                m_picture = picture;
                showOnly(m_image);
                showFramed(framed, width);
                // The page may have been resized during the decode. If it began at 600 and is now
                // 640 wide, this starts a new frame at 640; at the same width it does nothing.
                fitImage();
            },
            Qt::QueuedConnection);
    });
}

int ArtifactFilePage::imageWidth() const
{
    // Measured on the parent, since the label may be hidden and not laid out. At least 1, so that
    // the scaling has a width to work with.
    return std::max(1, m_image->parentWidget()->width());
}

// Scales to the full width, enlarging small pictures too; the huge height bound leaves the width
// to decide. A 1000 × 500 picture at width 400 and ratio 2 has a logical size of 400 × 200 and is
// painted into 800 × 400 pixels. It uses only its arguments, so the worker can run it.
QImage ArtifactFilePage::framedPicture(const QImage &picture, int width, qreal ratio,
                                       const QColor &hairline)
{
    const QSize size = picture.size().scaled(width, 1 << 20, Qt::KeepAspectRatio);
    QImage framed(size * ratio, QImage::Format_ARGB32_Premultiplied);
    framed.setDevicePixelRatio(ratio);
    framed.fill(Qt::transparent);
    QPainter p(&framed);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Moved in by half a unit so that the line, 1 wide and centred on the path, stays inside the
    // image.
    corners.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setClipPath(corners);
    p.drawImage(area, picture);
    // The clip is lifted before the outline is drawn; otherwise the outer half of the line would
    // be cut away.
    p.setClipping(false);
    p.setPen(QPen(hairline, 1));
    p.drawPath(corners);
    p.end();
    return framed;
}

void ArtifactFilePage::showFramed(const QImage &framed, int width)
{
    m_framedWidth = width;
    m_image->setPixmap(QPixmap::fromImage(framed));
    // The label is sized in logical units: 400 pixels at ratio 2 give a height of 200.
    m_image->setFixedHeight(int(std::lround(framed.height() / framed.devicePixelRatio())));
}

void ArtifactFilePage::fitImage()
{
    // At another width the picture is framed again on the builder's thread; the frame shown
    // stays until the new one is ready, and only the latest is made and shown.
    if (m_picture.isNull() || !m_image->isVisibleTo(this))
        return;
    const int width = imageWidth();
    if (width == m_framedWidth)
        return;
    // Noted before the frame exists, so that further resize events at this width do not queue the
    // same work again.
    m_framedWidth = width;
    const quint64 fit = ++m_fits;
    m_fit->store(fit);
    // The job holds its own copy of the pointer to the shared counter and reads the latest number
    // through it, leaving the page's plain counter to the main thread.
    m_builder.start([this, fit, width, latest = m_fit, picture = m_picture,
                     ratio = devicePixelRatioF(), hairline = Tokens::hairline.resolve(this)] {
        // While the window is dragged through 500, 510 and 520 with the worker busy, the jobs for
        // 500 and 510 end here and only 520 is framed.
        if (latest->load() != fit)
            return;
        const QImage framed = framedPicture(picture, width, ratio, hairline);
        QMetaObject::invokeMethod(
            this,
            [this, fit, framed, width] {
                // Checked again on arrival, since a newer width or picture may have come while
                // this frame was being made.
                if (fit == m_fits && !m_picture.isNull())
                    showFramed(framed, width);
            },
            Qt::QueuedConnection);
    });
}

void ArtifactFilePage::resizeEvent(QResizeEvent *event)
{
    ArtifactFileView::resizeEvent(event);
    fitImage();
}

void ArtifactFilePage::showEvent(QShowEvent *event)
{
    ArtifactFileView::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only a show made by the program reports the surface.
    if (!event->spontaneous())
        m_services.stall.setSurface(stallSurface(m_presentation));
}

// Markdown styles, diagrams and the picture's outline are all resolved for one palette, so the
// content is drawn again as a whole.
void ArtifactFilePage::changeEvent(QEvent *event)
{
    ArtifactFileView::changeEvent(event);
    // The drawings follow the appearance.
    if (event->type() == QEvent::PaletteChange)
        refreshContent();
}

void ArtifactFilePage::setBusy(bool busy)
{
    m_busy = busy;
    m_loader->setVisible(busy);
    // Goes through the row's children instead of a fixed list, so the publish control is covered
    // whenever there is one.
    for (QWidget *button : m_actions->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (button != m_loader)
            button->setEnabled(!busy);
}

void ArtifactFilePage::openFile()
{
    // One fetch at a time: a second click while busy does nothing, and without a file there is
    // nothing to fetch.
    if (m_busy || !m_ref)
        return;
    setBusy(true);
    fetchAndUse(false);
}

void ArtifactFilePage::saveCopy()
{
    if (m_busy || !m_ref)
        return;
    setBusy(true);
    fetchAndUse(true);
}

// After the wait the page may have been deleted, so from there on the code uses only the guarded
// pointer and its own copies. Both callers have checked that a ref is set.
QCoro::Task<> ArtifactFilePage::fetchAndUse(bool save)
{
    QPointer<ArtifactFilePage> self(this);
    // What it needs after the fetch is copied now: the bytes are used even when the page has
    // gone.
    const ArtifactRef ref = *m_ref;
    const Files files = m_files;
    QCoro::Task<std::optional<QByteArray>> fetched = inputs().loadBytes();
    const std::optional<QByteArray> bytes = co_await std::move(fetched);
    // Done before the bytes are looked at, so that a failed fetch also gives the buttons back.
    if (self)
        self->setBusy(false);
    if (!bytes)
        co_return;
    if (save)
        saveArtifactData(*bytes, ref.filename, ref.objectId, files.chooseSaveLocation);
    else
        openArtifactData(*bytes, ref.filename, ref.objectId, files.open);
}

// Copies the phase's text as it was received, so a rendered page gives its markdown or HTML
// source. Other phases have no text to offer, and their copy button is hidden.
void ArtifactFilePage::copyText()
{
    if (m_phase.kind != Phase::Case::Text && m_phase.kind != Phase::Case::Html)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_phase.text);
    m_didCopy = true;
    refreshCopy();
}
