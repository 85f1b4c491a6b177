/*
 * A window-modal dialog that collects a problem report and files it. The constructor builds the
 * blocks once; prepareOnAppear then loads the recent claims, the subject and the preselection,
 * again at each show. User input changes a few members or widgets and ends in refresh(), which
 * derives visibility, texts and the Send button from them, so new state belongs there and not in
 * the click handlers. Claim rows and claims are parallel lists, matched by index. Sending freezes
 * the input into a filing, waits for it in a coroutine, and closes on success or shows the error.
 */
#include "bug_report_sheet.h"

#include "agents/adapters/cli_readiness_store.h"
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/moment_marking.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "teams/recipe_store.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Symbol names for a row's radio mark, chosen and not chosen.
const QString selectedMark = QStringLiteral("largecircle.fill.circle");
const QString unselectedMark = QStringLiteral("circle");

// A column of a section label, 8 px, then the content.
QWidget *section(TWSectionLabel *label, QWidget *content, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Adding them to the layout reparents both widgets to the block, so hiding the block hides the
    // label and its content together.
    column->addWidget(label);
    column->addWidget(content);
    return block;
}

// Claims, subjects and headlines can hold any characters; as plain text, something like "<b>" is
// shown as typed and not read as markup.
TWText *plainText(const QString &text, const TypeToken &type, const DynamicColor &color,
                  QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A rounded rectangle behind a frame's children: filled, outlined, or both. Tokens are opaque,
// so a frame that is only outlined has no fill at all.
class RoundedFill final : public QWidget
{
public:
    // Either colour may be absent. They are kept as tokens and resolved at each paint, so a theme
    // change needs no new widget.
    RoundedFill(std::optional<DynamicColor> fill, std::optional<DynamicColor> stroke,
                QWidget *parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel is taken off each side because the 1 px pen is centred on the path: at a
        // width of 100 the path runs from 0.5 to 99.5 and the line covers whole pixels inside the
        // widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (m_fill)
            painter.fillPath(path, m_fill->resolve(this));
        if (m_stroke) {
            painter.setPen(QPen(m_stroke->resolve(this), 1));
            painter.drawPath(path);
        }
    }

private:
    std::optional<DynamicColor> m_fill;
    std::optional<DynamicColor> m_stroke;
};

} // namespace

// One choice of the claims list: the whole row clicks; its labels let clicks through.
class BugReportSheet::ClaimRow final : public QAbstractButton
{
public:
    // A row without an id is the "Something else" choice: it gets no second line, so meta stays
    // null and the mark is centred and not set at the top.
    ClaimRow(std::optional<QUuid> id, QWidget *parent)
        : QAbstractButton(parent)
        , claimId(std::move(id))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        m_mark = new TWSymbolView(unselectedMark, 16, this);
        row->addWidget(m_mark, 0, claimId ? Qt::AlignTop : Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        title = plainText(QString(), Tokens::typeBody, Tokens::ink, this);
        texts->addWidget(title);
        if (claimId) {
            meta = plainText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this);
            texts->addWidget(meta);
        }
        row->addLayout(texts, 1);
        // Has to come after the labels are made, since it reaches only the children that exist
        // now. Without it a click on the text would go to the label and not to the button.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setSelected(bool selected)
    {
        // m_markSet lets the first call through even when it says "not selected", which is the
        // initial value; otherwise the mark's colour and the accessible name would not be set.
        if (m_selected == selected && m_markSet)
            return;
        m_selected = selected;
        m_markSet = true;
        m_mark->setSymbol(selected ? selectedMark : unselectedMark);
        m_mark->setColor(selected ? Tokens::accent : Tokens::inkTertiary);
        // Built from the title as it is now, so the title has to be filled in before the first
        // call.
        setAccessibleName(title->text() + (selected ? QStringLiteral(", selected") : QString()));
        update();
    }
    bool isSelected() const { return m_selected; }

    const std::optional<QUuid> claimId;
    TWText *title = nullptr;
    TWText *meta = nullptr;

protected:
    // QAbstractButton leaves painting to its subclasses. Only the background is drawn here; the
    // mark and the texts are child widgets.
    void paintEvent(QPaintEvent *) override
    {
        // The chosen claim on the inset surface; "Something else" never fills.
        if (m_selected && claimId)
            QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

private:
    TWSymbolView *m_mark = nullptr;
    bool m_selected = false;
    bool m_markSet = false;
};

// onDone starts as a plain close(). The blocks are built before the roster is connected and
// prepareOnAppear runs, because both lead to code that uses the widgets without a null check.
BugReportSheet::BugReportSheet(Services services, Inputs inputs, QWidget *parent)
    : QDialog(parent)
    , onDone([this] { close(); })
    , m_services(std::move(services))
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("reportSheet"));
    setWindowTitle(QStringLiteral("Report a problem"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(minimumSheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    buildHeader(column);
    buildSubject(column);
    buildClaims(column);
    buildNote(column);
    buildContents(column);
    buildFooter(column);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &BugReportSheet::refreshTitles);
    prepareOnAppear();
}

BugReportSheet::~BugReportSheet() = default;

void BugReportSheet::buildHeader(QVBoxLayout *column)
{
    m_headline = plainText(m_inputs.headline.value_or(QString()), Tokens::typeBody,
                           Tokens::inkSecondary, this);
    m_headline->setVisible(m_inputs.headline.has_value());
    column->addWidget(m_headline);
    column->addWidget(
        new TWText(QStringLiteral("Report a problem"), Tokens::typeHeadline, Tokens::ink, this));
}

void BugReportSheet::buildSubject(QVBoxLayout *column)
{
    auto *card = new RoundedFill(Tokens::surface, std::nullopt, this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_subjectLine = plainText(QString(), Tokens::typeBody, Tokens::ink, card);
    m_subjectLine->setObjectName(QStringLiteral("reportSheet.subject"));
    row->addWidget(m_subjectLine, 1);
    auto *remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("reportSheet.removeSubject"));
    remove->setAutoRaise(true);
    remove->setIcon(kitIcon(QStringLiteral("xmark.circle.fill"), 16, Tokens::inkTertiary));
    remove->setToolTip(QStringLiteral("Don't attach this"));
    remove->setAccessibleName(QStringLiteral("Remove this from the report"));
    // Only the active subject is cleared. The one in m_inputs stays, so prepareOnAppear puts it
    // back at the next show.
    connect(remove, &QToolButton::clicked, this, [this] {
        m_activeSubject.reset();
        refresh();
    });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    m_subjectBlock = section(new TWSectionLabel(QStringLiteral("About"), this), card, this);
    column->addWidget(m_subjectBlock);
}

void BugReportSheet::buildClaims(QVBoxLayout *column)
{
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    m_noClaims = plainText(
        QStringLiteral("Nothing recorded yet in this session. Describe it below instead."),
        Tokens::typeCaption, Tokens::inkTertiary, content);
    stack->addWidget(m_noClaims);
    auto *frame = new RoundedFill(std::nullopt, Tokens::hairline, content);
    // As tall as its list: a taller sheet gives the room to other blocks.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *frameLayout = new QVBoxLayout(frame);
    // The 1 px margin keeps the list off the outline that the frame paints behind it;
    // fitClaimsList takes the same 2 px off the width.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_claimsList = new QScrollArea(frame);
    m_claimsList->setObjectName(QStringLiteral("reportSheet.claims"));
    m_claimsList->setFrameShape(QFrame::NoFrame);
    m_claimsList->setWidgetResizable(true);
    m_claimsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_claimRows = new QVBoxLayout(rows);
    m_claimRows->setContentsMargins(0, 0, 0, 0);
    m_claimRows->setSpacing(0);
    // Belongs to the same layout as the claim rows but is not in m_rows, so refilling the claims
    // leaves it in place.
    m_somethingElse = new ClaimRow(std::nullopt, rows);
    m_somethingElse->setObjectName(QStringLiteral("reportSheet.somethingElse"));
    m_somethingElse->title->setText(QStringLiteral("Something else — not listed here"));
    m_somethingElse->title->setColor(Tokens::inkSecondary);
    connect(m_somethingElse, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
    m_claimRows->addWidget(m_somethingElse);
    // Takes up spare height, so few rows stay at the top and are not stretched.
    m_claimRows->addStretch();
    m_claimsList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_claimsList->setWidget(rows);
    m_claimsList->viewport()->setAutoFillBackground(false);
    frameLayout->addWidget(m_claimsList);
    stack->addWidget(frame);
    m_claimsList->setParent(frame);
    m_claimsLabel = new TWSectionLabel(QStringLiteral("What did the app get wrong?"), this);
    column->addWidget(section(m_claimsLabel, content, this));
}

void BugReportSheet::buildNote(QVBoxLayout *column)
{
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("reportSheet.note"));
    m_note->setFont(kitFont(Tokens::typeBody));
    // Every edit runs refresh(), because a note of more than spaces is enough to enable Send.
    connect(m_note, &QLineEdit::textChanged, this, &BugReportSheet::refresh);
    column->addWidget(
        section(new TWSectionLabel(QStringLiteral("Describe the problem"), this), m_note, this));
}

void BugReportSheet::buildContents(QVBoxLayout *column)
{
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_summary = plainText(QString(), Tokens::typeCaption, Tokens::inkSecondary, content);
    m_summary->setObjectName(QStringLiteral("reportSheet.summary"));
    stack->addWidget(m_summary);
    m_includePTY = new QCheckBox(content);
    m_includePTY->setObjectName(QStringLiteral("reportSheet.includePTY"));
    m_includePTY->setFont(kitFont(Tokens::typeBody));
    // Console output is included unless the user unticks it. The box is ticked before toggled is
    // connected: refresh() also touches the preview, the error line and the footer, which do not
    // exist yet.
    m_includePTY->setChecked(true);
    connect(m_includePTY, &QCheckBox::toggled, this, &BugReportSheet::refresh);
    stack->addWidget(m_includePTY);
    stack->addWidget(plainText(
        QStringLiteral("Terminal output is what makes most agent reports actionable. It can also "
                       "contain file paths, commands and secrets — untick it if this session had "
                       "any."),
        Tokens::typeCaption, Tokens::inkTertiary, content));
    m_previewToggle = new QToolButton(content);
    m_previewToggle->setObjectName(QStringLiteral("reportSheet.previewToggle"));
    m_previewToggle->setText(QStringLiteral("Preview the exact data"));
    m_previewToggle->setFont(kitFont(Tokens::typeCaption));
    m_previewToggle->setCheckable(true);
    m_previewToggle->setAutoRaise(true);
    m_previewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_previewToggle->setArrowType(Qt::RightArrow);
    connect(m_previewToggle, &QToolButton::toggled, this, &BugReportSheet::refresh);
    stack->addWidget(m_previewToggle);
    auto *box = new RoundedFill(Tokens::canvas, std::nullopt, content);
    box->setObjectName(QStringLiteral("reportSheet.previewBox"));
    // A fixed height, so long data scrolls inside the box and does not stretch the sheet.
    box->setFixedHeight(180);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    m_preview = new QPlainTextEdit(box);
    m_preview->setObjectName(QStringLiteral("reportSheet.preview"));
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setFont(kitFont(TypeToken {11, QFont::Normal, true}));
    // Lets the rounded canvas painted by the box show through the text area.
    m_preview->viewport()->setAutoFillBackground(false);
    boxLayout->addWidget(m_preview);
    box->setVisible(false);
    stack->addWidget(box);
    column->addWidget(
        section(new TWSectionLabel(QStringLiteral("What will be sent"), this), content, this));
}

void BugReportSheet::buildFooter(QVBoxLayout *column)
{
    m_errorLine = plainText(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_errorLine->setObjectName(QStringLiteral("reportSheet.error"));
    m_errorLine->setVisible(false);
    column->addWidget(m_errorLine);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("reportSheet.cancel"));
    // As an auto-default button, Cancel would become the default while it has focus. Without that,
    // Return goes on meaning Send.
    m_cancel->setAutoDefault(false);
    // Reads onDone at the time of the click, so a handler assigned after construction is the one
    // that runs.
    connect(m_cancel, &QPushButton::clicked, this, [this] { onDone(); });
    row->addWidget(m_cancel);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("reportSheet.send"));
    m_send->setDefault(true);
    m_send->setProperty("prominent", true);
    // The loader sits in the middle of the button itself; while sending, refresh() empties the
    // button's text so that the two do not overlap.
    auto *sendLayout = new QHBoxLayout(m_send);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    m_sending = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_send);
    m_sending->setVisible(false);
    sendLayout->addWidget(m_sending, 0, Qt::AlignCenter);
    connect(m_send, &QPushButton::clicked, this, &BugReportSheet::fileReport);
    row->addWidget(m_send);
    column->addLayout(row);
}

void BugReportSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Preparing again then would throw away the user's selection and bring back a
    // removed subject.
    if (!event->spontaneous())
        prepareOnAppear();
}

// Puts the sheet in its starting state from the buffer and the inputs. The typed note and the tick
// box are left as they are.
void BugReportSheet::prepareOnAppear()
{
    const QList<BugClaim> &all = m_services.buffer.claims();
    QList<BugClaim> newestFirst;
    // Reads the buffer from its end and stops at listedClaims. With claims A, B, C and a limit of
    // 2 the list would be C, B. The signed index lets the loop end below zero, so an empty buffer
    // gives an empty list.
    for (qsizetype i = all.size() - 1; i >= 0 && newestFirst.size() < listedClaims; --i)
        newestFirst.append(all.at(i));
    const bool changed = newestFirst != m_claims;
    // The comparison is made before the move. If the claims are the same, the existing rows are
    // kept.
    m_claims = std::move(newestFirst);
    if (changed || m_rows.size() != m_claims.size())
        fillClaims();
    m_activeSubject = m_inputs.subject;
    m_selection.reset();
    // A preselected claim counts only if it is among those listed; an older one leaves nothing
    // selected, which shows as "Something else".
    for (const BugClaim &claim : std::as_const(m_claims)) {
        if (m_inputs.preselectedClaimID && claim.id == *m_inputs.preselectedClaimID)
            m_selection = claim.id;
    }
    // Titles come before refresh(), whose setSelected calls copy them into the accessible names.
    // The height is fitted last, when the texts that decide it are in place.
    refreshTitles();
    refresh();
    fitClaimsList();
    colourPreview();
    // With a subject but no claim chosen, the note is what is still needed to send, so typing can
    // start there.
    if (m_inputs.subject && !m_selection)
        m_note->setFocus();
}

void BugReportSheet::fillClaims()
{
    // Deleting a row also takes it out of the layout, so once the dividers are gone too, index 0
    // is "Something else" again.
    for (ClaimRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    // Each row over a separator-tinted divider, "Something else" last.
    for (TWDivider *divider : m_claimsList->widget()->findChildren<TWDivider *>())
        delete divider;
    int at = 0;
    for (const BugClaim &claim : std::as_const(m_claims)) {
        auto *row = new ClaimRow(claim.id, m_claimsList->widget());
        // The handler gets its own copy of the id, since the claim is a reference into a list that
        // a later show may replace.
        const QUuid id = claim.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { toggleSelection(id); });
        // Two inserts per claim, ahead of what is already there: two claims give row, divider,
        // row, divider, "Something else", stretch. m_rows grows in the same order as m_claims,
        // which the index lookups elsewhere rely on.
        m_claimRows->insertWidget(at++, row);
        m_claimRows->insertWidget(at++, new TWDivider(Qt::Horizontal, m_claimsList->widget()));
        m_rows.append(row);
    }
}

void BugReportSheet::fitClaimsList()
{
    // As tall as the rows, up to 220.
    QWidget *rows = m_claimsList->widget();
    // Makes the layout take in rows and texts that have just changed before it is measured.
    rows->layout()->activate();
    const int width = m_claimsList->parentWidget()->width() - 2;
    // Titles wrap, so the height depends on the width. For example, rows of 150 px give a list of
    // 156, while 300 px gives 220 and the list scrolls.
    const int height = rows->layout()->hasHeightForWidth() ? rows->layout()->heightForWidth(width)
                                                           : rows->layout()->sizeHint().height();
    m_claimsList->setFixedHeight(std::min(220, height + 6));
}

void BugReportSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The preview's style sheet holds a colour already resolved to a fixed value, so it has to be
    // written again when the theme changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        colourPreview();
}

void BugReportSheet::colourPreview()
{
    const QString sheet = QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                              .arg(Tokens::inkSecondary.resolve(this).name());
    // Setting a style sheet makes Qt style the widget anew, so an unchanged one is not set again.
    if (m_preview->styleSheet() != sheet)
        m_preview->setStyleSheet(sheet);
}

// Works out names from the roster and the retired recipe names, and ages from the clock. It runs
// when the sheet is prepared, when the agents change, and from refresh() while a subject is
// attached.
void BugReportSheet::refreshTitles()
{
    const QList<DiscussionAgent> &agents = m_services.roster.agents();
    const QHash<QString, QString> retired = m_services.recipes.retiredNamesByAgentKey();
    const QDateTime now = m_services.clock.now();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const BugClaim &claim = m_claims.at(i);
        m_rows.at(i)->title->setText(BugClaims::displayTitle(claim, agents, retired));
        // meta is not null here: m_rows holds only rows made with a claim id.
        m_rows.at(i)->meta->setText(label(claim.kind) + QStringLiteral(" · ")
                                    + BugClaims::ageText(claim.at, now));
    }
    if (m_activeSubject)
        m_subjectLine->setText(m_activeSubject->displayLine(agents, retired));
}

// A second click on the chosen claim clears it, which moves the mark to "Something else".
void BugReportSheet::toggleSelection(const QUuid &id)
{
    select(m_selection == id ? std::nullopt : std::optional(id));
}

void BugReportSheet::select(std::optional<QUuid> id)
{
    m_selection = std::move(id);
    refresh();
}

// Looks the id up in the listed claims and returns a copy, so a filing does not depend on the list
// afterwards.
std::optional<BugClaim> BugReportSheet::selectedClaim() const
{
    for (const BugClaim &claim : m_claims) {
        if (m_selection && claim.id == *m_selection)
            return claim;
    }
    return std::nullopt;
}

// A report needs a chosen claim or a note that is more than spaces; "Something else" alone is not
// enough. While one is being sent the answer is no, which also blocks a second filing.
bool BugReportSheet::canSend() const
{
    return !m_isSending && (selectedClaim() || !m_note->text().trimmed().isEmpty());
}

// Counts the whole buffer, which may hold more claims than the list shows. With 12 claims, 40
// events, version 3.1 and build 77 it reads "12 recent claims, 40 app events, version 3.1 (77)".
QString BugReportSheet::summaryLine() const
{
    return QStringLiteral("%1 recent claims, %2 app events, ")
               .arg(m_services.buffer.claims().size())
               .arg(m_services.buffer.events().size())
        + (m_activeSubject ? QStringLiteral("the item above, ") : QString())
        + QStringLiteral("version %1 (%2)").arg(m_services.appVersion, m_services.build);
}

// Read anew for each preview and filing, so the models are those known at that moment.
BugSnapshot::Facts BugReportSheet::facts() const
{
    return {m_services.appVersion, m_services.build, m_services.osVersion,
            BugSnapshot::currentModels(m_services.readiness.readiness())};
}

QString BugReportSheet::previewText() const
{
    // Building and formatting a snapshot is work that a closed preview does not need, and
    // refresh() runs at each keystroke.
    if (!m_previewToggle->isChecked())
        return QString();
    return BugSnapshot::prettyJSON(BugSnapshot::of(m_services.buffer, facts(),
                                                   m_services.clock.now(), m_inputs.workspaceId,
                                                   m_activeSubject, m_includePTY->isChecked()));
}

// Brings the widgets in line with the current state and can be called at any time after
// construction. It changes none of the selection, subject, error or sending members, so handlers
// set those first and then call it.
void BugReportSheet::refresh()
{
    m_subjectBlock->setVisible(m_activeSubject.has_value());
    if (m_activeSubject)
        refreshTitles();
    // A section label shows its text upper-cased.
    m_claimsLabel->setText(m_activeSubject
                               ? QStringLiteral("What did the app get wrong about it?").toUpper()
                               : QStringLiteral("What did the app get wrong?").toUpper());
    m_noClaims->setVisible(m_claims.isEmpty());
    // Hides the whole frame, "Something else" included; with no claims the note is the only way to
    // enable Send.
    m_claimsList->parentWidget()->setVisible(!m_claims.isEmpty());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setSelected(m_selection == m_claims.at(i).id);
    m_somethingElse->setSelected(!m_selection);
    m_summary->setText(summaryLine());
    m_includePTY->setText(QStringLiteral("Include agent console output (%1 chunks)")
                              .arg(m_services.buffer.pty().size()));
    const bool previewOpen = m_previewToggle->isChecked();
    m_previewToggle->setArrowType(previewOpen ? Qt::DownArrow : Qt::RightArrow);
    m_preview->parentWidget()->setVisible(previewOpen);
    if (previewOpen) {
        const QString text = previewText();
        // setPlainText moves the cursor and the scroll position back to the start, so equal text
        // is left alone.
        if (m_preview->toPlainText() != text)
            m_preview->setPlainText(text);
    }
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    m_send->setEnabled(canSend());
    m_send->setText(m_isSending ? QString() : QStringLiteral("Send"));
    m_sending->setVisible(m_isSending);
}

void BugReportSheet::fileReport()
{
    // Checked again here and not left to the disabled button, as the state may not allow a filing
    // when the click arrives.
    if (!canSend())
        return;
    m_isSending = true;
    m_error.reset();
    const QString note = m_note->text().trimmed();
    // The marker goes first and is not waited for.
    m_services.marker.mark(note.isEmpty() ? QStringLiteral("Bug report filed")
                                          : QStringLiteral("Bug report: ") + note,
                           QStringLiteral("bugReport"));
    // Collects the input before anything waits, so edits made during the sending do not change the
    // claim, subject or note being filed.
    BugReportPublisher::Filing filing {m_inputs.workspaceId,      selectedClaim(),
                                       m_activeSubject,           note,
                                       m_includePTY->isChecked(), m_services.clock.now()};
    refresh();
    doFileReport(std::move(filing));
}

// Waits for the publisher, then either closes the sheet or leaves it open with the error, the note
// and the selection still there for another try.
QCoro::Task<> BugReportSheet::doFileReport(BugReportPublisher::Filing filing)
{
    // The sheet may be destroyed while the request runs; after the wait, members are reached only
    // through this pointer once it is known not to be null.
    QPointer<BugReportSheet> self = this;
    QCoro::Task<BugReportPublisher::Result> filed
        = m_services.publisher.file(m_services.api, std::move(filing), m_services.buffer, facts());
    BugReportPublisher::Result result = co_await std::move(filed);
    if (!self)
        co_return;
    // Cleared before refresh(), which would otherwise keep Send disabled and the loader showing
    // after a failure.
    self->m_isSending = false;
    self->m_error = BugReportPublisher::failureText(result);
    self->refresh();
    // Comes last, since onDone may be any handler and nothing here may rely on the sheet after it.
    if (!self->m_error)
        self->onDone();
}
