/*
 * Builds a dialog whose header, submission rows and card grid mirror a store that the dialog
 * creates for itself. The constructor lays out the fixed widgets once; after that the store's
 * change signal and the button handlers run refresh methods that copy store state into them. The
 * first show event asks for the gallery, not the constructor. The handle draft, the open form and
 * a refused save are kept in members here, while the handle itself, the submissions and the cards
 * are read from the store on each refresh.
 */
#include "community_gallery_view.h"

#include "community_gallery_parts.h"
#include "teams/community/community_store.h"
#include "teams/recipe_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace CommunityGallery;

namespace {

// Start of the child object names: a fixed widget adds a word, as in "communityGallery.save",
// while rows and cards add a slug of the id they currently show.
const QString prefix = QStringLiteral("communityGallery.");

// Characters as the person sees them: "é" typed as e and an accent is one.
int perceivedLength(const QString &text)
{
    // The finder starts at 0 and returns the position of the next boundary, or -1 past the end, so
    // the loop counts steps. For e, a combining accent and "a" it returns 2, 3 and -1, which
    // counts 2. Empty text counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

// The order matters: refresh() and restyleField() use widgets that buildHeader and buildBody
// create, so the signal is connected and both are called only after the building. The closing
// refresh() sets the first visibility of the forms, the error and the sections.
CommunityGalleryView::CommunityGalleryView(APIClient &api, RecipeStore &recipes, QWidget *parent)
    : QDialog(parent)
    , m_api(api)
    , m_recipes(recipes)
    , m_store(std::make_unique<CommunityStore>(api))
{
    setObjectName(QStringLiteral("communityGallery"));
    setWindowTitle(QStringLiteral("Community"));
    setMinimumSize(minimumWidth, minimumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(new TWDivider(Qt::Horizontal, this));
    buildBody(column);
    connect(m_store.get(), &CommunityStore::changed, this, [this] { refresh(); });
    restyleField();
    refresh();
}

// Defined here because the header only forward-declares CommunityStore, and the unique_ptr needs
// the complete type to delete it.
CommunityGalleryView::~CommunityGalleryView() = default;

void CommunityGalleryView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        new TWText(QStringLiteral("Community"), Tokens::typeHeadline, Tokens::ink, this));

    // The display form and the picker form below sit in the same column, and refreshHandle() shows
    // exactly one of them at a time.
    m_displayForm = new QWidget(this);
    auto *display = new QHBoxLayout(m_displayForm);
    display->setContentsMargins(0, 0, 0, 0);
    display->setSpacing(4);
    m_handleText = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_displayForm);
    m_handleText->setObjectName(prefix + QStringLiteral("handle"));
    m_change = new SheetButton(QStringLiteral("Change"), SheetButton::Look::Borderless,
                               Tokens::typeCaption, m_displayForm);
    m_change->setObjectName(prefix + QStringLiteral("change"));
    display->addWidget(m_handleText);
    display->addWidget(m_change);
    display->addStretch(1);
    titles->addWidget(m_displayForm);

    m_pickerForm = new QWidget(this);
    auto *picker = new QHBoxLayout(m_pickerForm);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(8);
    m_handleField = new QLineEdit(m_pickerForm);
    m_handleField->setObjectName(prefix + QStringLiteral("handleField"));
    m_handleField->setPlaceholderText(QStringLiteral("Pick a handle"));
    m_handleField->setFixedWidth(180);
    m_handleField->setFont(kitFont(Tokens::typeCaption));
    m_save = new SheetButton(QStringLiteral("Save"), SheetButton::Look::Bordered,
                             Tokens::typeCaption, m_pickerForm);
    m_save->setObjectName(prefix + QStringLiteral("save"));
    m_cancel = new SheetButton(QStringLiteral("Cancel"), SheetButton::Look::Bordered,
                               Tokens::typeCaption, m_pickerForm);
    m_cancel->setObjectName(prefix + QStringLiteral("cancel"));
    picker->addWidget(m_handleField);
    picker->addWidget(m_save);
    picker->addWidget(m_cancel);
    picker->addStretch(1);
    titles->addWidget(m_pickerForm);
    m_handleError
        = new TWText(CommunityStore::handleFailedText, Tokens::typeCaption, Tokens::danger, this);
    m_handleError->setObjectName(prefix + QStringLiteral("handleError"));
    titles->addWidget(m_handleError);
    header->addLayout(titles, 1);

    m_done = new SheetButton(QStringLiteral("Done"), SheetButton::Look::Prominent, Tokens::typeBody,
                             this);
    m_done->setObjectName(prefix + QStringLiteral("done"));
    m_done->setDefault(true);
    header->addWidget(m_done, 0, Qt::AlignVCenter);
    column->addLayout(header);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_change, &QPushButton::clicked, this, [this] {
        // The draft is set by hand because setText() does not emit textEdited, so the typing
        // handler below does not run for it. A missing handle gives an empty draft.
        m_handleDraft = m_store->handle().value_or(QString());
        m_handleField->setText(m_handleDraft);
        m_editingHandle = true;
        refresh();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The draft stays as typed, since "Change" fills it afresh from the store. Clearing the
        // refusal keeps an old error from showing when the picker opens again.
        m_editingHandle = false;
        m_handleRefused = false;
        refresh();
    });
    connect(m_handleField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A new edit makes the last refusal out of date. Only the handle part is refreshed,
        // because rows and cards do not depend on the draft.
        m_handleDraft = text;
        m_handleRefused = false;
        refreshHandle();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { saveHandle(); });
}

void CommunityGalleryView::buildBody(QVBoxLayout *column)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(prefix + QStringLiteral("scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the grid can choose its columns from the room
    // there is; with no horizontal bar, anything wider could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(24, 24, 24, 24);
    sections->setSpacing(16);

    // Label, rows and divider share this one parent, so hiding it removes the whole section. The
    // rows get a nested layout so that those appended later still land between the label and the
    // divider.
    m_submissions = new QWidget(content);
    m_submissions->setObjectName(prefix + QStringLiteral("submissions"));
    auto *submissions = new QVBoxLayout(m_submissions);
    submissions->setContentsMargins(0, 0, 0, 0);
    submissions->setSpacing(8);
    submissions->addWidget(new TWSectionLabel(QStringLiteral("Your submissions"), m_submissions));
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    submissions->addLayout(m_rowsLayout);
    submissions->addSpacing(8);
    submissions->addWidget(new TWDivider(Qt::Horizontal, m_submissions));
    submissions->addSpacing(8);
    sections->addWidget(m_submissions);

    auto *browse = new QVBoxLayout;
    browse->setSpacing(12);
    browse->addWidget(new TWSectionLabel(QStringLiteral("Browse"), content));
    m_browseNote = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, content);
    m_browseNote->setObjectName(prefix + QStringLiteral("browseNote"));
    browse->addWidget(m_browseNote);
    m_grid = new CardGrid(content);
    m_grid->setObjectName(prefix + QStringLiteral("grid"));
    browse->addWidget(m_grid);
    sections->addLayout(browse);
    // Takes up spare height, so a short gallery stays at the top.
    sections->addStretch(1);

    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
}

CommunityGalleryView *CommunityGalleryView::present(APIClient &api, RecipeStore &recipes,
                                                    QWidget *window)
{
    // The sheet deletes itself once it finishes, and its parent window deletes it if that goes
    // first. A caller who keeps the returned pointer longer has to guard it, for example with
    // QPointer.
    auto *sheet = new CommunityGalleryView(api, recipes, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // "Done" and Escape end the dialog without closing it: it goes then too.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

QString CommunityGalleryView::statusLabel(const QString &status)
{
    return statusPill(status).label;
}

// This getter and the three after it are defined here because turning a SheetButton into a
// QPushButton needs the full class, which the header only forward-declares.
QPushButton *CommunityGalleryView::saveButton() const
{
    return m_save;
}

QPushButton *CommunityGalleryView::cancelButton() const
{
    return m_cancel;
}

QPushButton *CommunityGalleryView::changeButton() const
{
    return m_change;
}

QPushButton *CommunityGalleryView::doneButton() const
{
    return m_done;
}

const QList<CardView *> &CommunityGalleryView::cards() const
{
    return m_grid->cards();
}

void CommunityGalleryView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_loadStarted)
        return;
    // A dialog gets a show event each time it is shown again, so the flag limits the request to
    // one per sheet. It is set before the call, which also covers a load still running.
    m_loadStarted = true;
    // The store guards itself: a load still running when the sheet goes ends quietly.
    m_store->load(CommunityStore::trendingSort);
}

void CommunityGalleryView::saveHandle()
{
    // `this` is the context of the callback: if the sheet is destroyed before the answer arrives,
    // the callback is not run. On a refusal the picker stays open with the draft, so it can be
    // corrected.
    QCoro::connect(m_store->setHandle(m_handleDraft), this, [this](bool accepted) {
        m_handleRefused = !accepted;
        if (accepted)
            m_editingHandle = false;
        refresh();
    });
}

void CommunityGalleryView::adopt(const QString &cardId)
{
    // The id is looked up in the current gallery, and an id that is no longer there does nothing.
    for (const CommunityStore::Card &card : m_store->gallery()) {
        if (card.id != cardId)
            continue;
        m_recipes.saveCustom(CommunityStore::adoptedCopy(card.recipe, m_recipes.allRecipes()));
        m_store->recordAdoption(card);
        // Has to come before refreshGallery(), which reads this set to mark the card as adopted.
        m_adopted.insert(card.id);
        refreshGallery();
        return;
    }
}

void CommunityGalleryView::refresh()
{
    refreshHandle();
    refreshSubmissions();
    refreshGallery();
}

void CommunityGalleryView::refreshHandle()
{
    const std::optional<QString> &handle = m_store->handle();
    // Without a handle the picker shows even when nobody asked to edit, and "Cancel" is hidden
    // because there is no display form to go back to.
    const bool display = !m_editingHandle && handle;
    m_displayForm->setVisible(display);
    m_pickerForm->setVisible(!display);
    if (handle)
        m_handleText->setText(QStringLiteral("Publishing as @") + *handle);
    m_cancel->setVisible(handle.has_value());
    // Counts graphemes, not code units: "a" and "b" with a combining accent are three code units
    // but two characters, so "Save" stays disabled.
    m_save->setEnabled(perceivedLength(m_handleDraft) >= 3);
    m_handleError->setVisible(!display && m_handleRefused);
}

void CommunityGalleryView::refreshSubmissions()
{
    const QList<CommunityStore::Submission> &mine = m_store->mine();
    m_submissions->setVisible(!mine.isEmpty());
    // Rows are reused by position. Going from three submissions to one deletes the last two, and
    // the first is refilled below; deleting a widget also takes it out of its layout.
    while (m_rows.size() > mine.size())
        delete m_rows.takeLast();
    while (m_rows.size() < mine.size()) {
        auto *row = new SubmissionRow(m_submissions);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        // Named again on each refresh, because the row at this position may now show another
        // submission.
        m_rows[i]->setObjectName(prefix + QStringLiteral("submission.")
                                 + accessibilitySlug(mine[i].id));
        m_rows[i]->setSubmission(mine[i]);
    }
}

void CommunityGalleryView::refreshGallery()
{
    const QList<CommunityStore::Card> &gallery = m_store->gallery();
    m_browseNote->setVisible(gallery.isEmpty());
    m_browseNote->setText(m_store->loading() ? QStringLiteral("Loading\u2026")
                                             : QStringLiteral("No community personas yet."));
    // This is a copy: the grid keeps its old list, deleted cards included, until setCards() at the
    // end replaces it, so that call must not be skipped.
    QList<CardView *> cards = m_grid->cards();
    const bool sameCount = cards.size() == gallery.size();
    if (!sameCount) {
        while (cards.size() > gallery.size())
            delete cards.takeLast();
        while (cards.size() < gallery.size()) {
            // The callbacks act on the card they are handed rather than one captured here, so a
            // widget can be reused for another card.
            cards.append(new CardView(
                {[this](const CommunityStore::Card &card) { m_store->toggleLike(card); },
                 [this](const CommunityStore::Card &card) { adopt(card.id); }},
                m_grid));
        }
    }
    for (qsizetype i = 0; i < gallery.size(); ++i) {
        cards[i]->setObjectName(prefix + QStringLiteral("card.")
                                + accessibilitySlug(gallery[i].id));
        cards[i]->setCard(gallery[i], m_adopted.contains(gallery[i].id));
    }
    m_grid->setCards(cards);
}

void CommunityGalleryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

void CommunityGalleryView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The style sheets hold finished colour values, so they must be built again when the palette
    // changes.
    if (event->type() == QEvent::PaletteChange) {
        restyleField();
        for (SheetButton *button : findChildren<SheetButton *>())
            button->restyle();
    }
}

void CommunityGalleryView::restyleField()
{
    // name() gives #rrggbb without alpha, so a translucent token would come out opaque here.
    // Passing all four values to one arg() call fills the placeholders in a single pass.
    m_handleField->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 6px; padding: 3px 6px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(Tokens::card.resolve(this).name(), Tokens::ink.resolve(this).name(),
                 Tokens::hairline.resolve(this).name(), Tokens::accent.resolve(this).name()));
}
