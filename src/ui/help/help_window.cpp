/*
 * Builds the help window: a searchable list of questions beside a pane with the chosen page.
 * m_selection holds the slug of the open page, and the list highlight and the pane are both
 * refreshed from it. List choices and links inside a page go through setSelection(), while typing
 * in the search field rebuilds only the list. The footer copies a diagnostics report and shows
 * "Copied" for a while, timed by a coroutine that may outlast the window.
 */
#include "help_window.h"

#include "agents/adapters/cli_readiness_store.h"
#include "app/update_controller.h"
#include "diagnostics/help/help_corpus.h"
#include "diagnostics/help/help_deep_link.h"
#include "diagnostics/help/help_diagnostics_report.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "foundation/system_name.h"
#include "ui/discussion/message_body_view.h"
#include "ui/help/help_question_delegate.h"
#include "ui/kit/escape_closes.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The section headings of the browsing list.
QString sectionHeading(HelpCategory category)
{
    switch (category) {
    case HelpCategory::Normal:
        return QStringLiteral("Is this normal?");
    case HelpCategory::Stuck:
        return QStringLiteral("It's not working");
    case HelpCategory::Further:
        return QStringLiteral("Doing more");
    }
    // Reached only for a value outside the three categories above. The switch has no default, so a
    // compiler can warn when a new category lacks a heading.
    return {};
}

QFrame *helpDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // Without its border the frame draws no line of its own, and the background filling the 1 px
    // height becomes the rule.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Tokens::hairline.resolve(parent).name()));
    return line;
}
} // namespace

HelpWindow::HelpWindow(Services services, std::optional<QString> initialSlug, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
    , m_initialSlug(std::move(initialSlug))
{
    // Closing destroys the window, so anything that may finish later, such as resetCopiedLater(),
    // must check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tallowin.help"));
    setWindowTitle(QStringLiteral("Tallowin Help"));
    closeOnEscape(this);
    setMinimumSize(minimumContentSize);
    resize(defaultSize);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildSidebar());
    splitter->addWidget(buildPane());
    // Extra width goes to the pane, and the sidebar keeps its size when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarIdeal, defaultSize.width() - sidebarIdeal});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The list, search field and stacks must exist by now, since refreshList() reads them all.
    refreshList();
    // The page asked for, else the first one; a slug naming no page shows the empty state.
    m_selection = m_initialSlug ? m_initialSlug : firstSlug();
    // The first selection is assigned directly rather than through setSelection(), so both
    // refreshes are called by hand and selectionChanged() is not emitted during construction.
    refreshListSelection();
    refreshPage();
}

QWidget *HelpWindow::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setMinimumWidth(sidebarMinimum);
    sidebar->setMaximumWidth(sidebarMaximum);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The list does not exist yet when the search row is built, and a text change would run
    // refreshList() on it. Leave the search text alone until the sidebar is complete.
    column->addWidget(buildSearchRow());
    column->addWidget(helpDivider(sidebar));

    m_listStack = new QStackedWidget(sidebar);
    m_list = new QListWidget(m_listStack);
    m_list->setObjectName(QStringLiteral("help.list"));
    m_list->setFrameShape(QFrame::NoFrame);
    // A view does not own its delegate; making the list its parent is what gets it deleted.
    m_list->setItemDelegate(new HelpQuestionDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows wrap: a width change (the scroll bar coming or going) lays them out again.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);
    // A row is opened by choosing it: the keys that choose it move the current row.
    KeyedList::attach(m_list, [this](const QModelIndex &index) {
        // Selecting the row emits itemSelectionChanged, so the keyboard opens a page by the same
        // path as the mouse.
        m_list->setCurrentRow(index.row(), QItemSelectionModel::ClearAndSelect);
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        // An empty selection is ignored, so deselecting a row leaves the open page in place.
        if (!selected.isEmpty())
            setSelection(selected.first()->data(HelpQuestionDelegate::SlugRole).toString());
    });
    auto *noResults = new TWText(QStringLiteral("No results"), Tokens::typeCallout,
                                 Tokens::inkTertiary, m_listStack);
    noResults->setObjectName(QStringLiteral("help.noResults"));
    noResults->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    noResults->setContentsMargins(12, 16, 12, 16);
    // The order matters: refreshList() switches by index, 0 for the list and 1 for "No results".
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(noResults);
    column->addWidget(m_listStack, 1);
    return sidebar;
}

QWidget *HelpWindow::buildSearchRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    auto *glass
        = new TWSymbolView(QStringLiteral("magnifyingglass"), Tokens::typeCaption.size, row);
    glass->setColor(Tokens::inkTertiary);
    layout->addWidget(glass, 0, Qt::AlignVCenter);

    m_search = new QLineEdit(row);
    m_search->setObjectName(QStringLiteral("help.search"));
    m_search->setPlaceholderText(QStringLiteral("Search help"));
    m_search->setFrame(false);
    m_search->setFont(kitFont(Tokens::typeCallout));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent base lets the row behind the field show through, so the icon, field and button
    // look like one piece.
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    layout->addWidget(m_search, 1);

    m_clear = new QToolButton(row);
    m_clear->setObjectName(QStringLiteral("help.clearSearch"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(kitIcon(QStringLiteral("xmark.circle.fill"), Tokens::typeCaption.size,
                             Tokens::inkTertiary));
    m_clear->setIconSize(QSize(Tokens::typeCaption.size, Tokens::typeCaption.size));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // The field starts empty and textChanged has not fired yet, so the button has to be hidden by
    // hand.
    m_clear->hide();
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    // Fires for typing and for setQuery() alike. Rebuilding the list drops its highlight, so the
    // selection is marked again afterwards. The pane is not touched: a reader keeps the open page
    // while searching.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) {
        m_clear->setVisible(!query.isEmpty());
        refreshList();
        refreshListSelection();
    });
    // Emptying the field is enough, because the textChanged handler then hides this button and
    // brings back the full list.
    connect(m_clear, &QToolButton::clicked, this, [this] { setQuery(QString()); });
    return row;
}

QWidget *HelpWindow::buildPane()
{
    m_paneStack = new QStackedWidget(this);

    auto *empty = new QWidget(m_paneStack);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    auto *pick = new TWText(QStringLiteral("Pick a question"), Tokens::typeBody,
                            Tokens::inkSecondary, empty);
    pick->setObjectName(QStringLiteral("help.empty"));
    emptyColumn->addWidget(pick, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    // Index 0 of the pane stack, with the page view added later as index 1; refreshPage() switches
    // by these numbers.
    m_paneStack->addWidget(empty);

    auto *pageView = new QWidget(m_paneStack);
    auto *pageColumn = new QVBoxLayout(pageView);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    m_scroll = new QScrollArea(pageView);
    m_scroll->setObjectName(QStringLiteral("help.page"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the text wraps to it. That is needed because
    // the horizontal scroll bar is turned off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(m_scroll);
    auto *stretch = new QHBoxLayout(content);
    stretch->setContentsMargins(24, 24, 24, 24);
    auto *stack = new QWidget(content);
    // Keeps lines of text readable in a wide window; the space beyond 760 stays empty on the
    // right.
    stack->setMaximumWidth(760);
    m_pageColumn = new QVBoxLayout(stack);
    m_pageColumn->setContentsMargins(0, 0, 0, 0);
    m_pageColumn->setSpacing(12);
    m_question = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, stack);
    m_question->setObjectName(QStringLiteral("help.question"));
    m_question->setWordWrap(true);
    m_answer = new TWText(QString(), Tokens::typeBody, Tokens::inkSecondary, stack);
    m_answer->setObjectName(QStringLiteral("help.answer"));
    m_answer->setWordWrap(true);
    m_pageColumn->addWidget(m_question);
    m_pageColumn->addWidget(m_answer);
    // The column now holds the question at 0, the answer at 1 and this stretch at 2. refreshPage()
    // inserts the body at 2, which pushes the stretch to 3 and keeps the text at the top. Adding a
    // widget before the stretch means changing that index.
    m_pageColumn->addStretch(1);
    stretch->addWidget(stack, 1, Qt::AlignLeft | Qt::AlignTop);
    stretch->addStretch(0);
    m_scroll->setWidget(content);
    pageColumn->addWidget(m_scroll, 1);
    pageColumn->addWidget(buildFooter());
    m_paneStack->addWidget(pageView);
    return m_paneStack;
}

QWidget *HelpWindow::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("help.footer"));
    // Without this the footer would not paint the surface colour set in its palette below.
    footer->setAutoFillBackground(true);
    QPalette surface = footer->palette();
    surface.setColor(QPalette::Window, Tokens::surface.resolve(this));
    footer->setPalette(surface);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(helpDivider(footer));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    m_reference = new TWText(QString(), Tokens::typeMono, Tokens::inkTertiary, footer);
    m_reference->setObjectName(QStringLiteral("help.reference"));
    // Lets a reader select the page's reference with the mouse and copy it.
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *dot
        = new TWText(QStringLiteral("\u00B7"), Tokens::typeCaption, Tokens::inkTertiary, footer);
    // The running program's version, never a page's own idea of one.
    m_version = new TWText(QStringLiteral("Tallowin ") + appVersionString(m_services.info),
                           Tokens::typeCaption, Tokens::inkTertiary, footer);
    m_version->setObjectName(QStringLiteral("help.version"));
    m_copy = new QPushButton(QStringLiteral("Copy diagnostics"), footer);
    m_copy->setObjectName(QStringLiteral("help.copyDiagnostics"));
    m_copy->setFont(kitFont(Tokens::typeCaption));
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The dereference needs this check, as the selection is optional.
        if (m_selection)
            copyDiagnostics(*m_selection);
    });
    row->addWidget(m_reference);
    row->addWidget(dot);
    row->addWidget(m_version);
    row->addStretch(1);
    row->addWidget(m_copy);
    column->addLayout(row);
    return footer;
}

QString HelpWindow::query() const
{
    return m_search->text();
}

void HelpWindow::setQuery(const QString &query)
{
    // setText() emits textChanged only when the text differs, so setting the same query again does
    // no work.
    m_search->setText(query);
}

void HelpWindow::setSelection(const std::optional<QString> &slug)
{
    // Choosing the open page again does nothing, so its scroll position and body are kept.
    if (slug == m_selection)
        return;
    // Stored first because both refreshes read it, and the signal comes last so that listeners
    // find the list and pane already up to date.
    m_selection = slug;
    refreshListSelection();
    refreshPage();
    Q_EMIT selectionChanged();
}

std::optional<QString> HelpWindow::firstSlug() const
{
    // Walks the categories in the order the browsing list shows them, so the result is the first
    // question in that list. With no pages at all there is no slug, and the window opens on its
    // empty state.
    for (HelpCategory category : allHelpCategories()) {
        const QList<HelpPage> pages = m_services.corpus.pagesInCategory(category);
        if (!pages.isEmpty())
            return pages.first().slug;
    }
    return std::nullopt;
}

void HelpWindow::refreshList()
{
    // Clearing and refilling must not look like a choice by the user. The highlight is lost here,
    // so callers follow up with refreshListSelection().
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    const auto addRow = [this](const HelpPage &page) {
        // An item created with the list as its parent appends itself, so the order of creation is
        // the order of the rows.
        auto *item = new QListWidgetItem(page.question, m_list);
        item->setData(HelpQuestionDelegate::SlugRole, page.slug);
        item->setToolTip(page.question);
    };
    const QString query = m_search->text();
    if (query.isEmpty()) {
        for (HelpCategory category : allHelpCategories()) {
            const QList<HelpPage> pages = m_services.corpus.pagesInCategory(category);
            // A category without pages gets no heading. Two pages in the first, none in the second
            // and one in the third make five rows: heading, page, page, heading, page.
            if (pages.isEmpty())
                continue;
            auto *heading = new QListWidgetItem(sectionHeading(category), m_list);
            // Enabled but not selectable, so a heading is drawn normally and clicking it opens
            // nothing.
            heading->setFlags(Qt::ItemIsEnabled);
            heading->setData(HelpQuestionDelegate::HeadingRole, true);
            for (const HelpPage &page : pages)
                addRow(page);
        }
        m_listStack->setCurrentIndex(0);
        return;
    }
    // Search results are a flat list without headings, in the order the corpus returns them.
    const QList<HelpPage> found = m_services.corpus.search(query);
    for (const HelpPage &page : found)
        addRow(page);
    m_listStack->setCurrentIndex(found.isEmpty() ? 1 : 0);
}

void HelpWindow::refreshListSelection()
{
    // The highlight only mirrors m_selection, so marking it must not report back as a new choice.
    const QSignalBlocker quiet(m_list);
    m_list->clearSelection();
    // The current row is separate from the selection and is reset too, or the list would keep its
    // old place when the open page is not among its rows.
    m_list->setCurrentItem(nullptr, QItemSelectionModel::Clear);
    if (!m_selection)
        return;
    // When a search has filtered out the open page the loop ends without a match, and the list
    // stays unmarked although the page is still shown.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item->data(HelpQuestionDelegate::SlugRole).toString() == *m_selection) {
            m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            // Before the first show the list has no height yet: any row would seem hidden.
            if (m_list->isVisible())
                m_list->scrollToItem(item);
            return;
        }
    }
}

void HelpWindow::refreshPage()
{
    // No selection and a slug unknown to the corpus both end in the empty state.
    const HelpPage *page = m_selection ? m_services.corpus.page(*m_selection) : nullptr;
    if (!page) {
        m_paneStack->setCurrentIndex(0);
        return;
    }
    m_question->setText(page->question);
    m_answer->setText(page->answer);
    // A fresh body per page, so a switch starts at the top. The old one goes later: a link
    // clicked in it is what switches the page.
    if (m_body) {
        m_pageColumn->removeWidget(m_body);
        // Until it is deleted the old body is still a child of the column's widget, so it is
        // hidden to keep it from showing over the new one. Its object name is cleared so that a
        // search for "help.body" finds only the new body.
        m_body->hide();
        m_body->setObjectName(QString());
        m_body->deleteLater();
    }
    // The question's parent is the narrow column widget, which has no field of its own, so the
    // body is reached and parented through it.
    auto *body = new MessageBodyView(m_services.markdown.rendering(page->body),
                                     MarkdownTheme::Kind::Standard, m_question->parentWidget());
    body->setObjectName(QStringLiteral("help.body"));
    connect(body, &MessageBodyView::linkClicked, this, [this](const QUrl &url) {
        // Links to known help pages have already switched the page by the time this returns; only
        // the others go to the desktop.
        if (handlePageLink(url) == LinkHandling::OpenInSystem)
            QDesktopServices::openUrl(url);
    });
    m_body = body;
    m_pageColumn->insertWidget(2, body);
    m_reference->setText(QStringLiteral("help://") + page->slug);
    // One scroll area serves every page, so the position left by the previous page has to be
    // reset.
    m_scroll->verticalScrollBar()->setValue(0);
    m_paneStack->setCurrentIndex(1);
}

HelpWindow::LinkHandling HelpWindow::handlePageLink(const QUrl &url)
{
    const std::optional<QString> slug = HelpDeepLink::slugFromURL(url.toString(QUrl::FullyEncoded));
    // Handled here only if the address gives a slug and the corpus has that page. Everything else
    // is passed on, including a help address whose page does not exist.
    if (!slug || !m_services.corpus.page(*slug))
        return LinkHandling::OpenInSystem;
    // A link to the page already open still counts as handled, though setSelection() then changes
    // nothing.
    setSelection(*slug);
    return LinkHandling::Handled;
}

void HelpWindow::copyDiagnostics(const QString &slug)
{
    // Built in full before the clipboard is touched, from the readiness known at the moment of the
    // click.
    const QString report = helpDiagnosticsReport(m_services.info, operatingSystemName(), slug,
                                                 m_services.readiness.readiness());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(report);
    setCopied(true);
    // Started but not awaited: the call returns at the first suspension and the rest runs after
    // the wait.
    resetCopiedLater();
}

void HelpWindow::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy diagnostics"));
    // Disabled while it reads "Copied", so the button cannot start a second wait before the first
    // has put the label back.
    m_copy->setEnabled(!copied);
    Q_EMIT copiedChanged();
}

QCoro::Task<> HelpWindow::resetCopiedLater()
{
    // The window may be closed and deleted during the wait. A QPointer turns null then, whereas
    // `this` would be left dangling.
    QPointer<HelpWindow> self = this;
    // The sleeper and the token are taken from the members before suspending; after the wait,
    // members are reached only through `self`.
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    const TallowinKit::CancellationToken going = m_lifetime.token();
    // Cut short or not, "Copied" goes back.
    co_await sleeper.sleep(copiedFor, going);
    if (self)
        self->setCopied(false);
}
