/*
 * Draws the decisions that wait on a person, and the receipt of an answer. A popover holds a queue
 * and shows its current question as one card; the card owns a model, and its option rows read that
 * model and report clicks and hovers to it. The model's change signal brings card and rows back
 * through their refresh methods, so what they show is read from the model and not kept twice. A
 * choice travels from row to model to the popover's callbacks, and a new queue comes back in
 * through setQueue.
 */
#include "decision_question_views.h"

#include "transcript_chrome.h"

#include "realtime/workspace_roster_store.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int rowInsetX = 12;
constexpr int rowInsetY = 8;
constexpr int rowRadius = 12;
constexpr int popoverWidth = 380;

// Text lines of an option row: label, detail, suggestion.
struct RowLine
{
    QString text;
    TypeToken type;
    DynamicColor color;
};

// Measuring and painting both take their lines from here, so a row's height always fits what is
// drawn. A bare option gives one line; one with a detail that is also suggested gives three, the
// suggestion last.
QList<RowLine> rowLines(const DecisionOption &option, bool suggested)
{
    QList<RowLine> lines {{option.label, Tokens::typeCallout, Tokens::ink}};
    if (option.detail)
        lines.append({*option.detail, Tokens::typeCaption, Tokens::inkSecondary});
    if (suggested)
        lines.append(
            {QStringLiteral("Suggested by the agent"), Tokens::typeCaption, Tokens::inkTertiary});
    return lines;
}

// The chip of a question's source: small text in a capsule outline.
class SourceChip : public QLabel
{
public:
    explicit SourceChip(QWidget *parent)
        : QLabel(parent)
    {
        // QLabel would otherwise detect markup in the text and render it as rich text.
        setTextFormat(Qt::PlainText);
        setFont(kitFont({10, QFont::Medium}));
        // The outline runs along the widget's edge, so these margins keep the text off it.
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The colour is resolved at paint time and handed over through the palette, because QLabel
        // draws the text itself further down.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Tokens::inkTertiary.resolve(this));
        setPalette(palette);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        // The half-pixel inset keeps the one-pixel pen wholly inside the widget. A chip 20 high
        // gives a box of 19 and a radius of 9.5, which makes the ends full half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // QLabel opens its own painter on this widget, and Qt allows only one active painter on a
        // device, so this one must end first.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The receipt's capsule outline around its row.
class Capsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A one-line receipt gets round ends, while a wrapped one stops at 14: a box 20 high uses
        // 10, a box 60 high uses 14 instead of 30, so the curve does not cut into the text.
        const qreal radius = std::min(box.height() / 2, 14.0);
        painter.drawRoundedRect(box, radius, radius);
    }
};

} // namespace

// The model is held by reference and belongs to the card, so a row must not be used without it.
// The option is the row's own copy.
DecisionOptionRow::DecisionOptionRow(DecisionCardModel &model, DecisionOption option,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_option(std::move(option))
    , m_spinner(new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, this))
{
    setObjectName(m_model.optionObjectName(m_option.id));
    setAccessibleName(DecisionCardModel::optionAccessibleName(m_option));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.choose(m_option); });
    refresh();
}

// Run for each row when the card refreshes. The closing update is needed because the highlight is
// read from the model only while painting.
void DecisionOptionRow::refresh()
{
    setEnabled(m_model.rowsEnabled());
    // Only the row whose option is being submitted shows the spinner; the others merely follow the
    // enabled state.
    m_spinner->setVisible(m_model.submitting() == m_option.id);
    placeSpinner();
    update();
}

void DecisionOptionRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

// The spinner of a pick in flight sits at the trailing edge, level with the label.
void DecisionOptionRow::placeSpinner()
{
    // With a spinner 16 wide in a row of 356, the left edge lands at 356 - 12 - 16 = 328. The
    // place depends on the width, hence the call on each resize.
    const QSize s = m_spinner->sizeHint();
    m_spinner->setGeometry(width() - rowInsetX - s.width(), rowInsetY, s.width(), s.height());
}

int DecisionOptionRow::heightForWidth(int width) const
{
    // Room for the spinner is set aside even while it is hidden, so the row does not grow when a
    // pick starts. With a spinner 16 wide, a row of 356 measures its text at 308. The floor of 40
    // keeps the measuring width positive in a very narrow row.
    const int textWidth = std::max(40, width - 2 * rowInsetX - 8 - m_spinner->sizeHint().width());
    int height = 0;
    const auto lines = rowLines(m_option, m_model.request().recommended == m_option.id);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QFontMetrics metrics(kitFont(lines[i].type));
        // The height of 10000 is only a bound that lets the text wrap freely; the result is the
        // height really used.
        height
            += metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, lines[i].text)
                   .height();
        // The gap stands between lines only. Lines of 18 and 15 give 18 + 2 + 15, plus 16 of
        // insets, 51 in all.
        if (i > 0)
            height += 2;
    }
    return height + 2 * rowInsetY;
}

QSize DecisionOptionRow::sizeHint() const
{
    // A row with no width yet is measured at 356, the popover's 380 less the 12-pixel margins on
    // both sides of its card column.
    const int width = this->width() > 0 ? this->width() : popoverWidth - 24;
    return {width, heightForWidth(width)};
}

void DecisionOptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight is the model's decision, not the widget's own hover state, so the rows of a
    // card agree on which one is lit.
    const bool highlighted = m_model.isHighlighted(m_option.id);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, rowRadius, rowRadius);
    painter.fillPath(shape, (highlighted ? Tokens::cardRaised : Tokens::card).resolve(this));
    painter.setPen(QPen((highlighted ? Tokens::accent : Tokens::hairline).resolve(this), 1));
    painter.drawPath(shape);

    // Text takes the full width while the spinner is hidden, which can only make it wrap into
    // fewer lines than heightForWidth allowed for.
    const int spinnerRoom = m_spinner->isVisible() ? m_spinner->sizeHint().width() + 8 : 0;
    int y = rowInsetY;
    const int textWidth = width() - 2 * rowInsetX - spinnerRoom;
    const auto lines = rowLines(m_option, m_model.request().recommended == m_option.id);
    for (const RowLine &line : lines) {
        painter.setFont(kitFont(line.type));
        painter.setPen(line.color.resolve(this));
        // The flags must match those of the drawing call below, or the measured box and the drawn
        // text would wrap differently.
        const QRect bounds = painter.boundingRect(QRect(rowInsetX, y, textWidth, 10000),
                                                  Qt::TextWordWrap | Qt::AlignLeft, line.text);
        // Drawn as plain text: option labels and details come from agents.
        painter.drawText(bounds, Qt::TextWordWrap | Qt::AlignLeft, line.text);
        // The same 2-pixel gap as in heightForWidth; the two must change together.
        y += bounds.height() + 2;
    }
}

void DecisionOptionRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The id tells the model which row is meant, since one model serves all rows of the card.
    m_model.hoverEnter(m_option.id);
}

void DecisionOptionRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_model.hoverLeave(m_option.id);
}

// The request is moved into the model, so the body reads it back from there and not from the
// emptied parameter. The model is a child of the card and goes with it; the roster is only
// referenced and must outlive the card.
DecisionQuestionCard::DecisionQuestionCard(ParsedDecisionRequest request,
                                           DecisionCardModel::Choose onChoose,
                                           Hook<void()> onWriteInstead,
                                           WorkspaceRosterStore &roster, QWidget *parent)
    : QWidget(parent)
    , m_model(new DecisionCardModel(std::move(request), std::move(onChoose), this))
    , m_roster(roster)
    , m_chip(new SourceChip(this))
    , m_writeIn(TranscriptChrome::plainButton(QStringLiteral("Something else…"),
                                              Tokens::inkTertiary, Tokens::typeCallout, this))
    , m_failure(
          new TWText(DecisionCardModel::failureText(), Tokens::typeCaption, Tokens::danger, this))
{
    setObjectName(m_model->objectName());
    setAccessibleName(m_model->accessibleName());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    chipRow->addWidget(m_chip);
    chipRow->addStretch();
    // The order in this column matters: chip row at 0, question at 1, options at 2, failure line
    // at 3. The popover inserts permission text by index between question and options.
    column->addLayout(chipRow);
    auto *question
        = new TWText(m_model->request().question, Tokens::typeCallout, Tokens::ink, this);
    question->setWeight(QFont::DemiBold);
    question->setWordWrap(true);
    column->addWidget(question);
    auto *options = new QVBoxLayout;
    options->setSpacing(4);
    // Rows are built once and the list stays fixed for the card's life; a different question gets
    // a new card.
    for (const DecisionOption &option : DecisionCardModel::rows(m_model->request())) {
        auto *row = new DecisionOptionRow(*m_model, option, this);
        m_rows.append(row);
        options->addWidget(row);
    }
    m_writeIn->setObjectName(m_model->writeInObjectName());
    m_writeIn->setToolTip(QStringLiteral("Answer in your own words"));
    m_writeIn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                            "padding: 8px 12px; text-align: left; }"));
    m_writeIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_writeIn, &QPushButton::clicked, this,
            [onWriteInstead = std::move(onWriteInstead)] { onWriteInstead(); });
    options->addWidget(m_writeIn);
    column->addLayout(options);
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);
    connect(m_model, &DecisionCardModel::changed, this, &DecisionQuestionCard::refresh);
    // An agent's change in the roster can alter the source label, so it takes the same path as a
    // change of the model.
    connect(&roster, &WorkspaceRosterStore::agentsChanged, this, &DecisionQuestionCard::refresh);
    // The chip has no text until this first pass, which also settles whether the write-in button
    // and the failure line show.
    refresh();
}

// Reads everything afresh and keeps no state between calls, so it may run any number of times.
void DecisionQuestionCard::refresh()
{
    m_chip->setText(DecisionCardModel::sourceLabel(m_model->request(), m_roster.agents()));
    for (DecisionOptionRow *row : std::as_const(m_rows))
        row->refresh();
    m_writeIn->setVisible(m_model->showsWriteIn());
    m_failure->setVisible(m_model->failed());
}

DecisionQuestionsPopover::DecisionQuestionsPopover(DiscussionDecisions::DecisionQueue queue,
                                                   Callbacks callbacks,
                                                   WorkspaceRosterStore &roster, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_callbacks(std::move(callbacks))
    , m_roster(roster)
    , m_remaining(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, this))
    , m_skip(TranscriptChrome::plainButton(QStringLiteral("Skip"), Tokens::accent,
                                           Tokens::typeCaption, this))
{
    setObjectName(QStringLiteral("decisionQueue"));
    setFixedWidth(popoverWidth);
    // Auto-fill paints the palette's Window role, which is why the surface colour is set there.
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, Tokens::surface.resolve(this));
    setPalette(surface);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    auto *glyph = new TWSymbolView(QStringLiteral("arrow.triangle.branch"), 13, this);
    glyph->setColor(Tokens::accent);
    header->addWidget(glyph);
    auto *title
        = new TWText(QStringLiteral("Waiting on you"), Tokens::typeCallout, Tokens::ink, this);
    title->setWeight(QFont::DemiBold);
    header->addWidget(title);
    m_remaining->setObjectName(QStringLiteral("decisionQueue.remaining"));
    header->addWidget(m_remaining);
    header->addStretch();
    m_skip->setObjectName(QStringLiteral("decisionQueue.skip"));
    m_skip->setToolTip(QStringLiteral("Answer this one later — show the next question"));
    connect(m_skip, &QPushButton::clicked, this, [this] {
        // The current question is looked up at the click, not captured when the button is made,
        // because the header outlives each question. With an empty queue the click does nothing.
        if (m_queue.current)
            m_callbacks.onSkip(*m_queue.current);
    });
    header->addWidget(m_skip);
    auto *close = TranscriptChrome::symbolButton(QStringLiteral("xmark"), 11, Tokens::inkTertiary,
                                                 QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, [this] { m_callbacks.onClose(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new TranscriptChrome::Divider(this));

    auto *content = new QWidget;
    m_cardColumn = new QVBoxLayout(content);
    m_cardColumn->setContentsMargins(12, 12, 12, 12);
    m_cardColumn->setSpacing(12);
    column->addWidget(new TWFittedScroll(0.72, 480, content, this));
    // Must come last: it fills the header labels and adds the card to the column created just
    // above.
    setQueue(std::move(queue));
}

// Takes a queue at construction and at each later change. If the same question stays in front
// while others join behind it, only the header changes, and the card keeps its hover, its pick in
// flight and its failure line.
void DecisionQuestionsPopover::setQueue(DiscussionDecisions::DecisionQueue queue)
{
    // Compared by request id, and before the new queue replaces the old one, since the move below
    // empties the parameter.
    const bool sameQuestion = m_card && queue.current
        && queue.current->requestId == m_card->model().request().requestId;
    m_queue = std::move(queue);
    rebuildHeader();
    if (sameQuestion)
        return;
    if (m_card) {
        // Deletion waits for the event loop because this call can be reached from the card's own
        // button or choice callback. Clearing the pointer at once keeps the old card from being
        // taken for the current one.
        m_card->deleteLater();
        m_card = nullptr;
    }
    // An empty queue leaves no card, so card() then returns null.
    if (!m_queue.current)
        return;
    // The callbacks below capture this copy, so an answer goes to the question its card shows even
    // after the queue has moved on.
    const ParsedDecisionRequest current = *m_queue.current;
    m_card = new DecisionQuestionCard(
        current,
        [this, current](DecisionOption option) -> QCoro::Task<bool> {
            co_return co_await m_callbacks.onChoose(current, option);
        },
        [this, current] { m_callbacks.onWriteInstead(current); }, m_roster);
    // What the click decides, in the request's own words (plain text: agents write them).
    if (const std::optional<PermissionRequest> permission = m_callbacks.permissionFor(current)) {
        auto *what = new TWText(permission->action, Tokens::typeCallout, Tokens::ink, m_card);
        what->setObjectName(QStringLiteral("decisionQueue.permissionAction"));
        what->setWordWrap(true);
        auto *detail
            = new TWText(permission->detail, Tokens::typeCaption, Tokens::inkSecondary, m_card);
        detail->setObjectName(QStringLiteral("decisionQueue.permissionDetail"));
        detail->setWordWrap(true);
        auto *column = qobject_cast<QVBoxLayout *>(m_card->layout());
        // Indexes 2 and 3 put the action and its detail right under the question, and push the
        // options to 4 and the failure line to 5.
        column->insertWidget(2, what);
        column->insertWidget(3, detail);
    }
    m_cardColumn->addWidget(m_card);
}

// Reads the stored queue, so it has to run after the new one is assigned. With no remaining text
// the label is hidden as well as emptied.
void DecisionQuestionsPopover::rebuildHeader()
{
    const std::optional<QString> remaining = DecisionQueueHeader::remainingText(m_queue);
    m_remaining->setText(remaining.value_or(QString()));
    m_remaining->setVisible(remaining.has_value());
    m_skip->setVisible(DecisionQueueHeader::showsSkip(m_queue));
}

DecisionAnswerReceipt::DecisionAnswerReceipt(const DecisionAnswer &answer,
                                             const std::optional<QString> &currentUserId,
                                             QWidget *parent)
    : QWidget(parent)
{
    // The summary is worked out once, worded for the given user, and serves as both the visible
    // text and the accessible name. The answer itself is not kept.
    const QString summary = answer.summary(currentUserId);
    setAccessibleName(summary);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(12);
    row->addSpacing(72);
    auto *capsule = new Capsule(this);
    auto *inner = new QHBoxLayout(capsule);
    inner->setContentsMargins(8, 4, 8, 4);
    inner->setSpacing(8);
    auto *check = new TWSymbolView(QStringLiteral("checkmark.circle.fill"), 11, capsule);
    check->setColor(Tokens::success);
    inner->addWidget(check);
    // Wraps only when the row has no room for the one line.
    inner->addWidget(new TWClampedText(summary, Tokens::typeCaption, Tokens::inkSecondary,
                                       std::nullopt, capsule));
    row->addWidget(capsule);
    // The stretch takes up the spare width, so the capsule hugs its text instead of spanning the
    // row.
    row->addStretch();
}
