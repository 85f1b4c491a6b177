/*
 * Builds the dialog that collects a defect claim and files it through a coroutine. The constructor
 * lays out two text fields, three pickers, an error line and the buttons, then calls refresh(),
 * which derives the button and the error line from m_submitting and m_error. Return in a field and
 * a click on the button both end in submit(), which turns the inputs into a draft for
 * fileDefectDraft(). The outcome comes back through a callback that either accepts the dialog or
 * stores the failure and opens it for another try. A filing may outlast the sheet, so that
 * callback reaches it through a QPointer.
 */
#include "defect_filing_sheet.h"

#include "diagnostics/bug_reports/defect_labels.h"
#include "diagnostics/bug_reports/defect_publisher.h"
#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int defectFieldMinLines = 2;
constexpr int defectFieldMaxLines = 4;
constexpr int defectTitleLines = 2;

// The first character goes up and the rest goes down, so "intake" becomes "Intake"; an empty id
// comes back as it is.
QString capitalisedStage(const QString &id)
{
    return id.isEmpty() ? id : id.left(1).toUpper() + id.mid(1).toLower();
}

// The text cut to whole lines at `width`, the last one elided when more would follow.
QString cutToWholeLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList kept;
    int start = 0;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line has no break until it has a width, so this comes before its start and length are
        // read.
        line.setLineWidth(width);
        // Ends up at the start of the last kept line, from where the elided version is cut.
        start = line.textStart();
        kept.append(text.mid(start, line.textLength()).trimmed());
    }
    // One more valid line means text is left over; this has to be asked before endLayout().
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    // With two lines allowed and a title that wraps to three, the first line stays and the second
    // is replaced by everything from its own start, elided to the width. Eliding the second line
    // alone would show no ellipsis, since it already fits.
    if (more && !kept.isEmpty()) {
        kept.last()
            = QFontMetrics(font).elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
    }
    return kept.join(QLatin1Char('\n'));
}

TWText *defectCaption(const QString &text, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeBadge, Tokens::inkSecondary, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Strings, draft and callbacks come by value because they live in the coroutine's frame while it
// is suspended; publisher and api are plain pointers and must outlast the filing. onFiled runs
// before settle, so the room has the new id before the sheet closes.
QCoro::Task<> fileDefectDraft(DefectPublisher *publisher, APIClient *api, QString workspaceId,
                              DefectPublisher::Draft draft, QPointer<DefectFilingSheet> sheet,
                              std::function<void(const QString &)> onFiled,
                              std::function<void(std::optional<QString>)> settle)
{
    const DefectPublisher::Result result
        = co_await publisher->file(*api, std::move(workspaceId), std::move(draft));
    // A filing outlives a sheet closed meanwhile: the room still hears of it.
    if (const auto *filed = std::get_if<DefectPublisher::Filed>(&result)) {
        if (onFiled)
            onFiled(filed->id);
    }
    // settle works on the sheet's members, so it runs only while the sheet exists; it takes an
    // empty failure as success.
    if (sheet)
        settle(DefectPublisher::failureText(result));
}

} // namespace

// The ids go into the draft as they stand, and their order is the order of the Stage picker.
const QStringList &DefectFilingSheet::stageOptions()
{
    static const QStringList stages {"intake", "planning", "execution", "verification", "handoff"};
    return stages;
}

// The publisher is held by reference and must outlive the sheet; the request is moved in and stays
// available for repeated tries.
DefectFilingSheet::DefectFilingSheet(DefectPublisher &publisher, DefectFilingRequest request,
                                     QWidget *parent)
    : QDialog(parent)
    , m_publisher(publisher)
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("defectFilingSheet"));
    setWindowTitle(QStringLiteral("File a defect"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The sheet's width, as high as its content at every moment.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *heading
        = new TWText(QStringLiteral("File a defect"), Tokens::typeHeadline, Tokens::ink, this);
    heading->setTextFormat(Qt::PlainText);
    // The side margins of 24 each leave 520 - 48 = 472 for the content. As the layout fixes the
    // sheet to its content's size, this minimum keeps the sheet from getting narrower than 520.
    heading->setMinimumWidth(sheetWidth - 48);
    header->addWidget(heading);
    auto *title = new TWText(QString(), Tokens::typeBadge, Tokens::inkSecondary, this);
    title->setObjectName(QStringLiteral("defectFilingSheet.cardTitle"));
    title->setTextFormat(Qt::PlainText);
    // Measured with the label's own font, so the cut falls where the label draws its lines; the
    // tooltip keeps the full title.
    title->setText(
        cutToWholeLines(m_request.card.title(), title->font(), sheetWidth - 48, defectTitleLines));
    title->setToolTip(plainToolTip(m_request.card.title()));
    header->addWidget(title);
    column->addLayout(header);

    const auto group = [this, column](const QString &text, QPlainTextEdit *field) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(defectCaption(text, this));
        box->addWidget(field);
        column->addLayout(box);
    };
    m_criterion
        = textField(QStringLiteral("The acceptance criterion or requirement that was missed"));
    m_criterion->setAccessibleName(QStringLiteral("What was asked for"));
    group(QStringLiteral("What was asked for"), m_criterion);
    m_delivered = textField(QStringLiteral(
        "Leave blank if you're only flagging it — it will file as an incomplete claim"));
    m_delivered->setAccessibleName(QStringLiteral("What was delivered instead"));
    group(QStringLiteral("What was delivered instead"), m_delivered);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(16);
    const auto picker
        = [this, choices](const QString &text, const QList<std::pair<QString, QString>> &options,
                          const QString &selected) {
              auto *box = new QVBoxLayout;
              box->setSpacing(4);
              auto *label = new TWText(text, Tokens::typeCaption, Tokens::inkSecondary, this);
              label->setTextFormat(Qt::PlainText);
              box->addWidget(label);
              auto *combo = new QComboBox(this);
              combo->setAccessibleName(text);
              // The label is shown and the id travels as item data, so submit() reads ids whatever
              // the labels say.
              for (const auto &[id, shown] : options)
                  combo->addItem(shown, id);
              // findData() gives -1 for an id that is not offered, which leaves the picker without
              // a selection; the defaults passed below must be among the options.
              combo->setCurrentIndex(combo->findData(selected));
              box->addWidget(combo);
              choices->addLayout(box);
              return combo;
          };
    QList<std::pair<QString, QString>> types;
    for (const QString &id : TallowinKit::CoordinationContract::defectCategories())
        types.append({id, defectCategoryLabel(id)});
    QList<std::pair<QString, QString>> severities;
    for (const QString &id : TallowinKit::CoordinationContract::defectSeverities())
        severities.append({id, defectSeverityStyle(id).label});
    QList<std::pair<QString, QString>> stages;
    for (const QString &id : stageOptions())
        stages.append({id, capitalisedStage(id)});
    m_type = picker(QStringLiteral("Type"), types, QStringLiteral("missed_requirement"));
    m_severity = picker(QStringLiteral("Severity"), severities, QStringLiteral("rework"));
    m_stage = picker(QStringLiteral("Stage"), stages, QStringLiteral("execution"));
    choices->addStretch(1);
    column->addLayout(choices);

    m_errorLine = new TWText(QString(), Tokens::typeBadge, Tokens::danger, this);
    m_errorLine->setObjectName(QStringLiteral("defectFilingSheet.error"));
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setWordWrap(true);
    column->addWidget(m_errorLine);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // An auto-default Cancel would answer Return itself while it has the focus; without it the key
    // goes to the default button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_file = new QPushButton(QStringLiteral("File defect"), this);
    m_file->setDefault(true);
    m_file->setProperty("prominent", true);
    connect(m_file, &QPushButton::clicked, this, &DefectFilingSheet::submit);
    buttons->addWidget(m_file);
    column->addLayout(buttons);

    connect(m_criterion, &QPlainTextEdit::textChanged, this, &DefectFilingSheet::refresh);
    // Reads m_criterion, m_file and m_errorLine, so it can run only once all three exist.
    refresh();
    m_criterion->setFocus();
}

QPlainTextEdit *DefectFilingSheet::textField(const QString &placeholder)
{
    auto *field = new QPlainTextEdit(this);
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    // Lets eventFilter() see Return before the field turns it into a line break.
    field->installEventFilter(this);
    const int line = field->fontMetrics().lineSpacing();
    // Frame and document margin lie above and below the text, hence the doubling.
    const int frame = 2 * (field->frameWidth() + int(field->document()->documentMargin()));
    field->setFixedHeight(defectFieldMinLines * line + frame);
    // Grows with its text from two lines to four.
    connect(field->document(), &QTextDocument::contentsChanged, field, [field, line, frame] {
        // Wrapped lines count, so one long paragraph grows the field too, and a block without
        // lines yet counts as one. A single line still gives the height of two, three give three,
        // and seven stay at four.
        int lines = 0;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        field->setFixedHeight(std::clamp(lines, defectFieldMinLines, defectFieldMaxLines) * line
                              + frame);
    });
    return field;
}

// White space alone does not count as a criterion; the delivered text may stay empty.
bool DefectFilingSheet::canSubmit() const
{
    return !m_submitting && !m_criterion->toPlainText().trimmed().isEmpty();
}

void DefectFilingSheet::refresh()
{
    m_file->setText(m_submitting ? QStringLiteral("Filing…") : QStringLiteral("File defect"));
    m_file->setEnabled(canSubmit());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void DefectFilingSheet::submit()
{
    // Return in a field gets here without passing the button's enabled state, so the conditions
    // are tested again.
    if (m_submitting || m_criterion->toPlainText().trimmed().isEmpty())
        return;
    // Set before the filing starts, because the coroutine runs at once up to its first suspension
    // and a second Return must find the flag.
    m_submitting = true;
    m_error.reset();
    refresh();
    DefectPublisher::Draft draft;
    draft.cardObjectId = m_request.card.taskObjectId();
    draft.criteriaTotal = 0;
    draft.attributedAgentId = m_request.card.agentID();
    // Trimming was only for the test; the draft carries both texts as typed.
    draft.criterion = m_criterion->toPlainText();
    draft.deliveredNote = m_delivered->toPlainText();
    draft.defectClass = m_type->currentData().toString();
    draft.severity = m_severity->currentData().toString();
    draft.blamedStage = m_stage->currentData().toString();
    draft.fromAcceptanceCriteria = true;
    QPointer<DefectFilingSheet> self = this;
    // Taken out of the request for the time of the filing; the coroutine and the callback below
    // hold copies, and a failure puts it back.
    auto onFiled = std::exchange(m_request.onFiled, nullptr);
    fileDefectDraft(&m_publisher, &m_request.api, m_request.workspaceId, std::move(draft), self,
                    onFiled, [self, onFiled](std::optional<QString> failure) {
                        if (!self)
                            return;
                        if (!failure) {
                            self->accept();
                            return;
                        }
                        // Tried again, a later success still tells the room.
                        self->m_request.onFiled = onFiled;
                        self->m_submitting = false;
                        self->m_error = failure;
                        self->refresh();
                    });
}

bool DefectFilingSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Return files from either field; Shift+Return breaks the line.
    if (event->type() == QEvent::KeyPress && (watched == m_criterion || watched == m_delivered)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            // The key is consumed even when submit() declines, so plain Return adds no line break
            // to a blank criterion or during a filing.
            submit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The sheet comes back not yet shown, as a child of `window`; showing it is up to the caller.
QDialog *ProgramDefectFilingSheets::fileDefect(DefectFilingRequest request, QWidget *window)
{
    return new DefectFilingSheet(m_publisher, std::move(request), window);
}
