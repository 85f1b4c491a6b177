/*
 * Draws persona portraits and edits a draft's name, role, face and description. User input goes
 * through pickFace() or edited(), which change the widget's own copy of the draft, bring the
 * controls in line with refresh() and then emit draftEdited. setDraft() takes a draft from outside
 * and refreshes without emitting. Text set by refresh() must not pass for user input, which is why
 * the connections and comparisons tell typed text from text set by code.
 */
#include "ui/teams/add_agent/agent_identity_fields.h"

#include "teams/personas/add_agent.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PersonaFaceView::PersonaFaceView(int face, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_face(face)
    , m_side(side)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
}

void PersonaFaceView::setFace(int face, const QString &colorHex)
{
    m_face = face;
    m_colorHex = colorHex;
    update();
}

void PersonaFaceView::setPickable(bool pickable)
{
    m_pickable = pickable;
    setCursor(pickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(pickable ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void PersonaFaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    // One pixel in on each side, because a pen of 2 is centred on the edge: a side of 72 gives a
    // circle of 70, and the ring reaches exactly to the widget's border.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath circle;
    circle.addEllipse(box);
    // The clip must end before the ring is drawn, or its outer half would be cut away.
    painter.save();
    painter.setClipPath(circle);
    // Asked for in device pixels to stay sharp: a side of 40 at a ratio of 1.5 requests 60, which
    // is then drawn into the logical box.
    const QImage picture = agentAvatarPicture(m_face, qRound(m_side * ratio));
    if (!picture.isNull())
        painter.drawImage(box, picture);
    else
        painter.fillPath(circle, Tokens::cardRaised.resolve(this));
    painter.restore();
    QColor ring = colorFromHex(m_colorHex);
    qreal width = 2;
    // A pickable face shows its state in the ring, so the persona colour is not used there.
    if (m_pickable) {
        ring = isChecked() ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this);
        width = isChecked() ? 2 : 1;
    }
    painter.setPen(QPen(ring, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
}

namespace {

// Returned without a parent: the group gets one once the layout it is added to belongs to a
// widget.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TWText(label, Tokens::typeCaption, Tokens::inkSecondary));
    column->addWidget(field);
    return group;
}

} // namespace

AgentIdentityFields::AgentIdentityFields(const AgentRecipe &draft, QStringList teammateNames,
                                         QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_teammates(std::move(teammateNames))
    , m_preview(new PersonaFaceView(draft.avatar, 72))
    , m_name(new QLineEdit)
    , m_message(new TWText(QString(), Tokens::typeCaption, Tokens::warning))
    , m_role(new QLineEdit)
    , m_description(new QPlainTextEdit)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    m_preview->setAccessibleName(QString());
    top->addWidget(m_preview, 0, Qt::AlignTop);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(8);
    m_name->setObjectName(QStringLiteral("addagent.nameField"));
    m_name->setPlaceholderText(QStringLiteral("Verity"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    fields->addWidget(labelled(QStringLiteral("Name"), m_name));
    m_message->setObjectName(QStringLiteral("addagent.nameProblem"));
    m_message->setWordWrap(true);
    fields->addWidget(m_message);
    m_role->setObjectName(QStringLiteral("addagent.role"));
    m_role->setPlaceholderText(QStringLiteral("Product reviewer"));
    m_role->setAccessibleName(QStringLiteral("Role"));
    fields->addWidget(labelled(QStringLiteral("Role"), m_role));
    top->addLayout(fields, 1);
    column->addLayout(top);

    auto *faces = new QHBoxLayout;
    faces->setSpacing(8);
    for (int face = 1; face <= 8; ++face) {
        auto *button = new PersonaFaceView(face, 40);
        button->setFace(face, AddAgent::paletteColor(face));
        button->setPickable(true);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("addagent.avatar.face%1").arg(face));
        button->setAccessibleName(QStringLiteral("Avatar %1").arg(face));
        // clicked does not fire for setChecked(), so refresh() does not return here. Clicking the
        // face already picked unchecks it first, and the refresh checks it again.
        connect(button, &QAbstractButton::clicked, this, [this, face] { pickFace(face); });
        faces->addWidget(button);
        m_faces << button;
    }
    faces->addStretch(1);
    column->addLayout(faces);

    m_description->setPlaceholderText(
        QStringLiteral("Reviews changes for clarity, correctness, and usability."));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setTabChangesFocus(true);
    const int line = m_description->fontMetrics().lineSpacing();
    m_description->setFixedHeight(line * 3 + 12);
    column->addWidget(labelled(QStringLiteral("Description"), m_description));

    connect(m_name, &QLineEdit::textEdited, this, &AgentIdentityFields::edited);
    connect(m_role, &QLineEdit::textEdited, this, &AgentIdentityFields::edited);
    // This editor has no textEdited, and textChanged also fires for text set by code, so a text
    // equal to the draft's is ignored.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_description->toPlainText() != m_draft.tagline)
            edited();
    });
    refresh();
}

void AgentIdentityFields::setDraft(const AgentRecipe &draft)
{
    // Stops the echo when an owner hands back the draft it just received from draftEdited.
    if (draft == m_draft)
        return;
    m_draft = draft;
    refresh();
}

void AgentIdentityFields::pickFace(int face)
{
    m_draft.avatar = face;
    m_draft.colorHex = AddAgent::paletteColor(face);
    refresh();
    Q_EMIT draftEdited(m_draft);
}

void AgentIdentityFields::edited()
{
    m_draft.name = m_name->text();
    m_draft.role = m_role->text();
    m_draft.tagline = m_description->toPlainText();
    refresh();
    Q_EMIT draftEdited(m_draft);
}

void AgentIdentityFields::refresh()
{
    // Fields being typed in keep their cursor: only a differing text is set.
    if (m_name->text() != m_draft.name)
        m_name->setText(m_draft.name);
    if (m_role->text() != m_draft.role)
        m_role->setText(m_draft.role);
    if (m_description->toPlainText() != m_draft.tagline) {
        // Without the blocker, a text whose line endings the editor normalises would differ from
        // the draft after loading and go out as an edit.
        const QSignalBlocker quiet(m_description);
        m_description->setPlainText(m_draft.tagline);
    }
    // An empty name gets no message, so a blank form does not open with a warning.
    const std::optional<QString> problem
        = m_draft.name.isEmpty() ? std::nullopt : AddAgent::nameProblem(m_draft.name, m_teammates);
    m_message->setText(problem.value_or(QString()));
    m_message->setVisible(problem.has_value());
    m_preview->setFace(m_draft.avatar, m_draft.colorHex);
    // An avatar outside 1 to 8 leaves every button unchecked.
    for (PersonaFaceView *button : std::as_const(m_faces))
        button->setChecked(button->face() == m_draft.avatar);
}
