/*
 * Builds the create-room form in a short or a full layout, keeps its buttons in step with its
 * contents, and hands out a checked draft through created(). The build functions register each
 * editor in m_fields by its Field; seed(), clear(), text() and applyColors() work through that
 * table and so serve both layouts. A text change ends in refresh(), which uses the footer's
 * buttons, loader and label, so the footer must exist before any text is set. The form sends no
 * request itself: its owner answers created() and reports a running request with setCreating().
 */
#include "ui/rooms/setup/create_work_package_form.h"

#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/teams/room_tag_cloud.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The frame around every text field: the field colour in a 12 px rounded shape, with an accent
// border 1.5 px wide while the field has focus and a hairline otherwise.
class FieldWell final : public QFrame
{
public:
    FieldWell(QWidget *editor, QWidget *parent)
        : QFrame(parent)
        , m_editor(editor)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->addWidget(editor);
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Focus belongs to the editor, not to the frame, so the frame has to ask for a repaint
        // when it changes. The event itself still goes on to the editor.
        if (watched == m_editor
            && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QFrame::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_editor->hasFocus();
        const qreal border = focused ? 1.5 : 1.0;
        // A pen draws half its width to each side of the path. Insetting by half the border, 0.75
        // px at 1.5 and 0.5 px at 1, keeps the whole stroke inside the widget instead of cut off
        // at its edge.
        const QRectF shape
            = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath path;
        path.addRoundedRect(shape, 12, 12);
        painter.fillPath(path, Tokens::surface.resolve(this));
        painter.setPen(
            QPen(focused ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this), border));
        painter.drawPath(path);
    }

private:
    QWidget *m_editor;
};

// The multi-line field grows with its lines, between its bounds; it scrolls only past them.
void fitLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    // A plain text document's layout gives its height in lines, not pixels. With bounds of 2 and
    // 4, one line of text gets a height of 2 lines, three get 3, and six get 4 with the scroll bar
    // allowed.
    const int needed = int(edit->document()->size().height());
    const int lines = std::clamp(needed, minLines, maxLines);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    const QMargins margins = edit->contentsMargins();
    edit->setVerticalScrollBarPolicy(needed > maxLines ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    // The height is the lines plus whatever the editor adds around them. With a line spacing of
    // 16, three lines and no margins or frame, this is 3 * 16 + 4 = 52 px.
    edit->setFixedHeight(lines * lineHeight + int(edit->document()->documentMargin() * 2)
                         + margins.top() + margins.bottom() + 2 * edit->frameWidth() + 4);
}

} // namespace

CreateWorkPackageForm::CreateWorkPackageForm(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("createRoomForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    // The layouts differ in the fields they register, and only the short one makes the tag cloud,
    // so code that uses m_tags checks it for null first.
    if (m_options.minimal) {
        column->addWidget(buildCompactFields());
    } else {
        column->addWidget(buildFullFields());
    }
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);
    column->addWidget(buildFooter());

    // Return inside a multi-line field starts a new line, so Ctrl+Return, or Ctrl+Enter on the
    // keypad, sends the form from any field. The shortcuts act only while focus is inside the
    // form.
    auto *submitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    auto *submitEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    for (QShortcut *key : {submitKey, submitEnter}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this] {
            // The shortcut isn't tied to the button, so this check holds it to the same conditions
            // as a click.
            if (m_primary->isEnabled())
                submit();
        });
    }
    auto *cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancelKey, &QShortcut::activated, this, [this] {
        if (m_cancel->isEnabled())
            Q_EMIT cancelled();
    });

    // Seeding waits until the footer is built, because setting a field's text reaches refresh(),
    // which uses the buttons.
    if (m_options.initial)
        seed(*m_options.initial);
    applyColors();
    refresh();
}

QWidget *CreateWorkPackageForm::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *tile = new QWidget(header);
    tile->setObjectName(QStringLiteral("createRoomIconTile"));
    tile->setFixedSize(38, 38);
    // The selector names the tile so that the background applies to it and not to the symbol
    // inside, and the colour is written with its alpha so that the 0.12 tint survives.
    tile->setStyleSheet(
        QStringLiteral("#createRoomIconTile { background: %1;"
                       " border-radius: 12px; }")
            .arg(withAlpha(Tokens::accent.resolve(this), 0.12).name(QColor::HexArgb)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new TWSymbolView(m_options.icon, 17, tile);
    symbol->setColor(Tokens::accent);
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TWText(m_options.title, Tokens::typeHeadline, Tokens::ink, header));
    texts->addWidget(
        new TWText(m_options.subtitle, Tokens::typeCaption, Tokens::inkSecondary, header));
    row->addLayout(texts);
    row->addStretch(1);
    return header;
}

QWidget *CreateWorkPackageForm::buildCompactFields()
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(group(QStringLiteral("Name"), false,
                            lineField(Field::Name, QStringLiteral("My New Room"))));
    column->addWidget(group(QStringLiteral("What do you want to do?"), false,
                            textField(Field::Objective, QStringLiteral("I want to..."), 2, 4)));
    m_tags = new RoomTagCloud(block);
    column->addWidget(m_tags);
    return block;
}

QWidget *CreateWorkPackageForm::buildFullFields()
{
    auto *blocks = new QWidget(this);
    auto *column = new QVBoxLayout(blocks);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *first = new QVBoxLayout;
    first->setSpacing(12);
    first->addWidget(group(QStringLiteral("Name"), false,
                           lineField(Field::Name, QStringLiteral("e.g. Tallowin Phase 5"))));
    first->addWidget(
        group(QStringLiteral("Subtitle"), false,
              lineField(Field::Subtitle, QStringLiteral("e.g. Production hardening"))));
    if (m_options.showBand)
        first->addWidget(group(QStringLiteral("Band"), false,
                               lineField(Field::Band, QStringLiteral("e.g. Hardening"))));
    // In this layout the objective is a single line, so plain Return can send the form; the short
    // layout puts a multi-line field under the same Field key.
    QLineEdit *objective = lineField(Field::Objective, QStringLiteral("What are we building?"));
    connect(objective, &QLineEdit::returnPressed, this, [this] {
        if (m_primary->isEnabled())
            submit();
    });
    first->addWidget(group(QStringLiteral("Objective"), true, objective));
    column->addLayout(first);
    auto *second = new QVBoxLayout;
    second->setSpacing(12);
    second->addWidget(new TWSectionLabel(QStringLiteral("Optional"), blocks));
    second->addWidget(
        group(QStringLiteral("Summary"), false,
              textField(Field::Summary, QStringLiteral("A sentence of context"), 1, 3)));
    second->addWidget(
        group(QStringLiteral("Acceptance criteria"), false,
              textField(Field::Criteria,
                        QStringLiteral("One per line \u2014 how do we know it's done?"), 2, 5)));
    column->addLayout(second);
    return blocks;
}

QWidget *CreateWorkPackageForm::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (m_options.minimal) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(4);
        auto *sparkles = new TWSymbolView(QStringLiteral("sparkles"), 11, footer);
        sparkles->setColor(Tokens::inkTertiary);
        hint->addWidget(sparkles);
        hint->addWidget(new TWText(QStringLiteral("The coordinator drafts the board and cast."),
                                   Tokens::typeCaption, Tokens::inkTertiary, footer));
        row->addLayout(hint);
    }
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("createRoom.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &CreateWorkPackageForm::cancelled);
    row->addWidget(m_cancel);
    // The button carries no text of its own: a layout inside it holds the loader and the label,
    // and both let the mouse through so that a click on them reaches the button. refresh() gives
    // it the width and the accessible name that its own text would have supplied.
    m_primary = new QPushButton(footer);
    m_primary->setObjectName(QStringLiteral("createRoom.create"));
    m_primary->setMinimumHeight(30);
    auto *inside = new QHBoxLayout(m_primary);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(4);
    m_loader = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_primary);
    m_loader->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_loader);
    m_primaryLabel
        = new TWText(m_options.primaryLabel, Tokens::typeBody, Tokens::inkOnDark, m_primary);
    m_primaryLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_primaryLabel);
    connect(m_primary, &QPushButton::clicked, this, &CreateWorkPackageForm::submit);
    row->addWidget(m_primary);
    return footer;
}

QLineEdit *CreateWorkPackageForm::lineField(Field field, const QString &placeholder)
{
    auto *edit = new QLineEdit(this);
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(kitFont(Tokens::typeBody));
    limitText(edit, lineLimit);
    connect(edit, &QLineEdit::textChanged, this, &CreateWorkPackageForm::refresh);
    // text() and seed() find the editor by this key; a field that isn't registered reads as empty
    // and is passed over when seeding.
    m_fields.insert(int(field), edit);
    return edit;
}

QPlainTextEdit *CreateWorkPackageForm::textField(Field field, const QString &placeholder,
                                                 int minLines, int maxLines)
{
    auto *edit = new QPlainTextEdit(this);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setPlaceholderText(placeholder);
    edit->setFont(kitFont(Tokens::typeBody));
    // Tab moves on to the next field instead of entering a tab character.
    edit->setTabChangesFocus(true);
    edit->document()->setDocumentMargin(0);
    limitText(edit, textLimit);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, minLines, maxLines] {
        fitLines(edit, minLines, maxLines);
        refresh();
    });
    // A new, empty editor has sent no textChanged yet, so its first height is set here.
    fitLines(edit, minLines, maxLines);
    m_fields.insert(int(field), edit);
    return edit;
}

QWidget *CreateWorkPackageForm::group(const QString &label, bool required, QWidget *editor)
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *labels = new QHBoxLayout;
    labels->setSpacing(4);
    labels->addWidget(new TWText(label, Tokens::typeCaption, Tokens::inkSecondary, group));
    if (required)
        labels->addWidget(
            new TWText(QStringLiteral("Required"), Tokens::typeBadge, Tokens::inkTertiary, group));
    labels->addStretch(1);
    column->addLayout(labels);
    editor->setAccessibleName(label);
    column->addWidget(new FieldWell(editor, group));
    return group;
}

QWidget *CreateWorkPackageForm::field(Field field) const
{
    // Null for a field the chosen layout didn't build.
    return m_fields.value(int(field));
}

QString CreateWorkPackageForm::text(Field which) const
{
    QWidget *editor = field(which);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *area = qobject_cast<QPlainTextEdit *>(editor))
        return area->toPlainText();
    return {};
}

void CreateWorkPackageForm::seed(const WorkPackageDraft &draft)
{
    // Criteria are a list in the draft but one text in the form; submit() hands that text back to
    // the draft rules. A field this layout lacks matches neither cast below and is skipped.
    const QList<std::pair<Field, QString>> texts {
        {Field::Name, draft.name},
        {Field::Subtitle, draft.subtitle},
        {Field::Band, draft.band},
        {Field::Objective, draft.objective},
        {Field::Summary, draft.summary},
        {Field::Criteria, WorkPackageDraftRules::criteriaText(draft.criteria)}};
    for (const auto &[which, value] : texts) {
        if (auto *line = qobject_cast<QLineEdit *>(field(which)))
            line->setText(value);
        else if (auto *area = qobject_cast<QPlainTextEdit *>(field(which)))
            area->setPlainText(value);
    }
    if (m_tags)
        m_tags->setSelected(draft.tags);
}

void CreateWorkPackageForm::clear()
{
    // Clearing a field that held text runs refresh() through its signal, so the buttons follow
    // without a call here.
    for (QWidget *editor : std::as_const(m_fields)) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
        else if (auto *area = qobject_cast<QPlainTextEdit *>(editor))
            area->clear();
    }
    if (m_tags)
        m_tags->setSelected({});
}

void CreateWorkPackageForm::submit()
{
    if (m_creating)
        return;
    // The values go in by position and the first five are strings, so a swapped pair would still
    // compile. Criteria stay empty here because their raw text is passed beside the fields.
    // Without a tag cloud the initial draft's tags are carried through, or none if there was no
    // initial draft.
    WorkPackageDraft fields {text(Field::Name),
                             text(Field::Subtitle),
                             text(Field::Summary),
                             text(Field::Band),
                             text(Field::Objective),
                             {},
                             m_tags ? m_tags->selected()
                                    : m_options.initial.value_or(WorkPackageDraft {}).tags};
    const std::optional<WorkPackageDraft> draft
        = WorkPackageDraftRules::submitted(fields, text(Field::Criteria));
    // When the rules give no draft, nothing is sent and the fields keep their text.
    if (!draft)
        return;
    // The draft is separate from the editors, so clearing them afterwards doesn't touch it. A
    // directly connected handler may call setCreating() during the emit, but must not delete the
    // form there, since clear() still uses it; deleteLater() is fine.
    Q_EMIT created(*draft);
    clear();
}

void CreateWorkPackageForm::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    refresh();
}

void CreateWorkPackageForm::refresh()
{
    m_cancel->setEnabled(!m_creating);
    // Of the fields, only the objective decides whether the form can be sent; the others may stay
    // empty. A running request disables both buttons whatever the text.
    m_primary->setEnabled(!m_creating && WorkPackageDraftRules::canSubmit(text(Field::Objective)));
    m_loader->setVisible(m_creating);
    m_primaryLabel->setText(m_creating ? QStringLiteral("Creating\u2026") : m_options.primaryLabel);
    m_primary->setAccessibleName(m_primaryLabel->text());
    // Measured last, because the loader's visibility and the label's text both change the width
    // the inner layout needs.
    m_primary->setMinimumWidth(m_primary->layout()->sizeHint().width());
}

void CreateWorkPackageForm::applyColors()
{
    // The text's colour in the style sheet, which would otherwise keep a stale palette; the
    // placeholder's in the palette, set after it.
    const QString editorStyle
        = QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; border: none;"
                         " color: %1; }")
              .arg(Tokens::ink.resolve(this).name());
    for (QWidget *editor : std::as_const(m_fields)) {
        editor->setStyleSheet(editorStyle);
        QPalette palette = editor->palette();
        palette.setColor(QPalette::PlaceholderText,
                         withAlpha(Tokens::inkTertiary.resolve(this), 0.5));
        palette.setColor(QPalette::Text, Tokens::ink.resolve(this));
        editor->setPalette(palette);
    }
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, Tokens::hairline.resolve(this));
    m_divider->setPalette(line);
    const QColor accent = Tokens::accent.resolve(this);
    m_primary->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    m_cancel->setStyleSheet(kitButtonStyle(Tokens::cardRaised.resolve(this),
                                           Tokens::ink.resolve(this),
                                           Tokens::hairline.resolve(this)));
    // paintEvent() resolves the card colour when it runs, so a repaint is enough for the
    // background.
    update();
}

void CreateWorkPackageForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::card.resolve(this));
}

void CreateWorkPackageForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are written into style sheets and palettes as fixed values, so a theme change has to
    // write them again. applyColors() sets them on child widgets only, not on the form itself, so
    // it doesn't set off this branch again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void CreateWorkPackageForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show moves focus, so a form that is hidden and shown again doesn't pull the
    // user back to the name. Both layouts have a Name field.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    if (QWidget *name = field(Field::Name))
        name->setFocus(Qt::OtherFocusReason);
}
