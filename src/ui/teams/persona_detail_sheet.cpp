/*
 * Builds the persona form and keeps one working copy, m_persona, in step with three editors. A
 * change in the identity fields, the model fields or the instructions arrives in edited() as a
 * whole persona, which replaces the copy, goes to whichever field group differs, and then
 * refreshes the title and Save. Save hands that copy to onSave, while a cancel goes through
 * leaveSheet to onCancel. Signals are connected only after the widgets are filled, so building the
 * form reports no edits.
 */
#include "ui/teams/persona_detail_sheet.h"

#include "teams/personas/add_agent.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/sheet_exit.h"
#include "ui/kit/tokens.h"
#include "ui/teams/add_agent/agent_identity_fields.h"
#include "ui/teams/add_agent/agent_model_fields.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace persona_detail {

// Both the heading label and the body become children of the returned box through its layout. The
// box itself has no parent until the caller adds it to a layout.
QWidget *section(const QString &heading, QWidget *body)
{
    auto *box = new QWidget;
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new TWSectionLabel(heading));
    stack->addWidget(body);
    return box;
}

// The instructions editor's outline: continuous corners in the hairline colour.
class OutlinedEditor final : public QWidget
{
public:
    // The frame and viewport fill are switched off so that only the outline painted here shows.
    // The fixed height of 120 less the 4 px margins leaves 112 for the editor, which scrolls
    // longer text.
    explicit OutlinedEditor(QPlainTextEdit *editor)
    {
        auto *inset = new QVBoxLayout(this);
        inset->setContentsMargins(4, 4, 4, 4);
        editor->setFrameShape(QFrame::NoFrame);
        editor->viewport()->setAutoFillBackground(false);
        inset->addWidget(editor);
        setFixedHeight(120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
        // the widget instead of clipping its outer half.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.drawPath(shape);
    }
};

} // namespace persona_detail

using namespace persona_detail;

// The initialisers run in the members' declaration order: m_persona is copied out before setup is
// moved from, and the field groups and the notice then read m_persona and m_setup. Keep those two
// declared first.
PersonaDetailSheet::PersonaDetailSheet(Setup setup, CLICatalogStore &catalog,
                                       const CLIReadinessStore &readiness, QWidget *parent)
    : QDialog(parent)
    , m_persona(setup.persona)
    , m_setup(std::move(setup))
    , m_title(new TWText(QString(), Tokens::typeHeadline, Tokens::ink))
    , m_identity(new AgentIdentityFields(m_persona, m_setup.teammateNames))
    , m_model(new AgentModelFields(m_persona, catalog, readiness))
    , m_instructions(new QPlainTextEdit)
    , m_notice(new TWText(noticeText(m_setup.teamName), Tokens::typeCaption, Tokens::inkSecondary))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("persona.detail"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    m_title->setObjectName(QStringLiteral("persona.detail.title"));
    m_title->setWeight(QFont::DemiBold);
    stack->addWidget(m_title);

    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 8, 0);
    sections->setSpacing(24);
    sections->addWidget(section(QStringLiteral("Identity"), m_identity));
    m_model->setShowAdvanced(false);
    sections->addWidget(section(QStringLiteral("Model"), m_model));
    m_instructions->setObjectName(QStringLiteral("addagent.instructions"));
    m_instructions->setAccessibleName(QStringLiteral("Instructions"));
    m_instructions->setFont(kitFont(Tokens::typeCallout));
    // Tab moves on to the next control instead of typing a tab character.
    m_instructions->setTabChangesFocus(true);
    m_instructions->setPlainText(m_persona.persona);
    sections->addWidget(
        section(QStringLiteral("Instructions"), new OutlinedEditor(m_instructions)));
    sections->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("persona.detail.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMaximumHeight(520);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns the content's background fill on, so this has to come after it.
    // With the viewport's fill off too, the card colour from paintEvent shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // As tall as the form, up to the limit.
    scroll->setMinimumHeight(qMin(520, content->sizeHint().height()));
    stack->addWidget(scroll, 1);

    auto *noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(6);
    auto *info = new TWSymbolView(QStringLiteral("info.circle"), 14);
    info->setColor(Tokens::inkSecondary);
    noticeRow->addWidget(info, 0, Qt::AlignTop);
    m_notice->setObjectName(QStringLiteral("persona.detail.notice"));
    m_notice->setWordWrap(true);
    noticeRow->addWidget(m_notice, 1);
    stack->addLayout(noticeRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("addagent.cancel"));
    // Push buttons in a dialog are auto-default, so with focus on Cancel, Enter would press it.
    // Turning that off leaves Enter to Save.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_save->setObjectName(QStringLiteral("addagent.save"));
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);

    connect(m_identity, &AgentIdentityFields::draftEdited, this, &PersonaDetailSheet::edited);
    connect(m_model, &AgentModelFields::draftEdited, this, &PersonaDetailSheet::edited);
    connect(m_instructions, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged can also fire when the text is the same, and then there is nothing to pass
        // on.
        if (m_instructions->toPlainText() == m_persona.persona)
            return;
        AgentRecipe persona = m_persona;
        persona.persona = m_instructions->toPlainText();
        edited(persona);
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &PersonaDetailSheet::reject);
    connect(m_save, &QAbstractButton::clicked, this, &PersonaDetailSheet::accept);
    refresh();
}

QString PersonaDetailSheet::noticeText(const std::optional<QString> &teamName)
{
    if (!teamName)
        return QStringLiteral("This agent isn’t on a team. Add it to one from that team’s "
                              "starters.");
    return QStringLiteral("Changes apply to ") + *teamName
        + QStringLiteral(" wherever this team is used. Running agents pick them up when "
                         "restarted.");
}

QString PersonaDetailSheet::titleText(const AgentRecipe &persona)
{
    return QStringLiteral("Edit ")
        + (persona.name.isEmpty() ? QStringLiteral("agent") : persona.name);
}

// The copy is replaced before the field groups are updated, so if a setDraft signals back with the
// same persona, the comparison at the top ends the round. The instructions editor isn't written
// here, which leaves its cursor and undo history alone.
void PersonaDetailSheet::edited(const AgentRecipe &persona)
{
    if (persona == m_persona)
        return;
    m_persona = persona;
    // Each part shows the whole copy, so an edit in one never undoes another's.
    if (m_identity->draft() != m_persona)
        m_identity->setDraft(m_persona);
    if (m_model->draft() != m_persona)
        m_model->setDraft(m_persona);
    refresh();
}

void PersonaDetailSheet::refresh()
{
    m_title->setText(titleText(m_persona));
    setWindowTitle(m_title->text());
    // Runs on every accepted edit, so Save follows the name as it is typed.
    m_save->setEnabled(!AddAgent::nameProblem(m_persona.name, m_setup.teammateNames));
}

// Being public, this can be reached without the button, so the disabled state is checked here too.
// QDialog::accept is not called, so the sheet stays open until the caller closes it.
void PersonaDetailSheet::accept()
{
    if (!m_save->isEnabled())
        return;
    m_setup.onSave(m_persona);
}

// The Cancel button and QDialog's own Escape handling both end up here.
void PersonaDetailSheet::reject()
{
    leaveSheet(*this, [this] { m_setup.onCancel(); });
}

void PersonaDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::card.resolve(this));
}
