/*
 * Links a fixed source object to one the user picks, in two stages held by a stacked widget.
 * Whether m_target is set decides the stage: a pick in the GraphRootPicker fills it and shows the
 * form, and Back clears it. The form's type and direction feed both the sentence on screen and the
 * request, so what is read is what is sent. The request runs in a free coroutine with its own
 * copies of the hooks, and reports back to the sheet only through a QPointer.
 */
#include "link_object_sheet.h"

#include "memory/memory_words.h"
#include "memory/relationship_service.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/sheet_exit.h"
#include "ui/memory/graph_root_picker.h"

#include <QCheckBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The request, apart from the sheet: a made link reaches the presenter's actions even after the
// sheet has gone.
QCoro::Task<> sendLink(RelationshipService service, QString sourceId, QString targetId,
                       QString type, Required<void()> onCreated, Required<void()> onClose,
                       QPointer<LinkObjectSheet> sheet, std::function<void(bool made)> settle)
{
    // The service, ids and hooks are by-value parameters, so they live in the coroutine's frame
    // across the co_await and do not depend on the sheet's members.
    QCoro::Task<APIResult<RelationshipDTO>> sent = service.create(sourceId, targetId, type);
    const APIResult<RelationshipDTO> made = co_await std::move(sent);
    if (made) {
        // Success runs onCreated before onClose. A failure runs neither, so the sheet stays open
        // and can show the error. The sheet pointer is tested only after both hooks, since closing
        // may already have destroyed the sheet.
        onCreated();
        onClose();
    }
    if (sheet)
        settle(made.ok());
}

} // namespace

const QStringList &LinkObjectSheet::relationshipTypes()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order here is the order of the segments in the form.
    static const QStringList types {QStringLiteral("supports"), QStringLiteral("contradicts"),
                                    QStringLiteral("references"), QStringLiteral("supersedes")};
    return types;
}

QString LinkObjectSheet::typeLabel(const QString &type)
{
    return MemoryWords::linkLabel(type);
}

QString LinkObjectSheet::sentence(const std::optional<QString> &sourceTitle,
                                  const QString &targetTitle, const QString &type, bool reversed)
{
    // The fallback for a missing source title is capitalised at the start of the sentence and
    // lower case at the end. Without a title, "Budget" as target and "supports" as type, the
    // reversed sentence ends in "this object" and starts with "Budget".
    const QString subject
        = reversed ? targetTitle : sourceTitle.value_or(QStringLiteral("This object"));
    const QString object
        = reversed ? sourceTitle.value_or(QStringLiteral("this object")) : targetTitle;
    return subject + u' ' + MemoryWords::linkVerb(type) + u' ' + object;
}

// The names go straight to the picker and are not kept here. The API is held by reference for
// createLink(), so it has to outlive the sheet.
LinkObjectSheet::LinkObjectSheet(APIClient &api, QString workspaceId, QString sourceId,
                                 std::optional<QString> sourceTitle, MemoryNames names,
                                 Required<void()> onCreated, Required<void()> onClose,
                                 QWidget *parent)
    : QDialog(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_sourceId(std::move(sourceId))
    , m_sourceTitle(std::move(sourceTitle))
    , m_onCreated(std::move(onCreated))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("linkSheet"));
    setWindowTitle(QStringLiteral("Link objects"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stages = new QStackedWidget(this);
    // The first stage: the picker, and a way out before anything is picked.
    m_pickStage = new QWidget(m_stages);
    auto *pickColumn = new QVBoxLayout(m_pickStage);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    pickColumn->setSpacing(0);
    // The source id is excluded from the picker, so an object cannot be picked as its own target.
    m_picker = new GraphRootPicker(
        api, m_workspaceId, {m_sourceId}, QStringLiteral("Link to which object?"), names,
        [this](const PickedObject &picked) { setTarget(picked); }, m_pickStage);
    pickColumn->addWidget(m_picker, 1);
    auto *pickButtons = new QHBoxLayout;
    pickButtons->setContentsMargins(24, 8, 24, 16);
    pickButtons->addStretch();
    auto *pickCancel = new QPushButton(QStringLiteral("Cancel"), m_pickStage);
    pickCancel->setObjectName(QStringLiteral("linkSheet.pickCancel"));
    connect(pickCancel, &QPushButton::clicked, this, &LinkObjectSheet::reject);
    pickButtons->addWidget(pickCancel);
    pickColumn->addLayout(pickButtons);
    m_stages->addWidget(m_pickStage);
    m_form = buildForm();
    m_stages->addWidget(m_form);
    column->addWidget(m_stages);
    // Starts on the picker. It has to come after both stages are built, because setTarget()
    // switches between m_pickStage and m_form.
    setTarget(std::nullopt);
}

QWidget *LinkObjectSheet::buildForm()
{
    auto *form = new QWidget(m_stages);
    form->setObjectName(QStringLiteral("linkSheet.form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(
        new TWText(QStringLiteral("Link objects"), Tokens::typeHeadline, Tokens::ink, form));

    auto *relationship = new QVBoxLayout;
    relationship->setSpacing(4);
    relationship->addWidget(new TWSectionLabel(QStringLiteral("Relationship"), form));
    m_sentence = new TWText(QString(), Tokens::typeBody, Tokens::ink, form);
    m_sentence->setObjectName(QStringLiteral("linkSheet.sentence"));
    m_sentence->setWordWrap(true);
    relationship->addWidget(m_sentence);
    column->addLayout(relationship);

    auto *typeBox = new QVBoxLayout;
    typeBox->setSpacing(4);
    typeBox->addWidget(new TWSectionLabel(QStringLiteral("Type"), form));
    QList<TWSegmentedControl::Segment> segments;
    // Each segment carries the type as sent for its value and the readable label for its text;
    // type() later returns the value.
    for (const QString &type : relationshipTypes())
        segments.append({type, typeLabel(type)});
    // The initial selection must be one of relationshipTypes(), as the segments are made from that
    // list.
    m_type = new TWSegmentedControl(segments, QStringLiteral("references"),
                                    QStringLiteral("Relationship type"), form);
    m_type->setObjectName(QStringLiteral("linkSheet.type"));
    connect(m_type, &TWSegmentedControl::selectionChanged, this, &LinkObjectSheet::refreshSentence);
    typeBox->addWidget(m_type);
    column->addLayout(typeBox);

    m_reverse = new QCheckBox(QStringLiteral("Reverse direction"), form);
    m_reverse->setObjectName(QStringLiteral("linkSheet.reverse"));
    m_reverse->setFont(kitFont(Tokens::typeBody));
    connect(m_reverse, &QCheckBox::toggled, this, &LinkObjectSheet::refreshSentence);
    column->addWidget(m_reverse);

    m_error = new TWText(QString(), Tokens::typeCaption, Tokens::danger, form);
    m_error->setObjectName(QStringLiteral("linkSheet.error"));
    m_error->setWordWrap(true);
    // Hidden until setError() has a text, so an empty line takes no space in the column.
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"), form);
    m_back->setObjectName(QStringLiteral("linkSheet.back"));
    // Clearing the target is all that Back does; the stage follows from it.
    connect(m_back, &QPushButton::clicked, this, [this] { setTarget(std::nullopt); });
    buttons->addWidget(m_back);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("linkSheet.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &LinkObjectSheet::reject);
    buttons->addWidget(m_cancel);
    m_create = new QPushButton(QStringLiteral("Create link"), form);
    m_create->setObjectName(QStringLiteral("linkSheet.create"));
    const QString accent = Tokens::accent.light;
    // Each placeholder is filled in wherever it occurs, so %1 colours both background and border.
    // The disabled colour is written as HexArgb because the plain name() would drop its alpha of
    // 0.5.
    m_create->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                       " border-radius: 6px; padding: 4px 14px; }"
                       "QPushButton:disabled { background: %2; border-color: %2; }")
            .arg(accent, withAlpha(QColor(accent), 0.5).name(QColor::HexArgb)));
    connect(m_create, &QPushButton::clicked, this, &LinkObjectSheet::createLink);
    buttons->addWidget(m_create);
    // Return is "Create link" alone.
    for (QPushButton *button : {m_back, m_cancel})
        button->setAutoDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // take Return for itself; the loop above turns that off for Back and Cancel.
    m_create->setDefault(true);
    column->addLayout(buttons);
    return form;
}

QString LinkObjectSheet::type() const
{
    return m_type->selection().toString();
}

void LinkObjectSheet::setTarget(std::optional<PickedObject> target)
{
    // Back keeps the type, the direction and the error.
    m_target = std::move(target);
    // The page is switched before the focus is set, so that the button is on the visible page when
    // it receives it.
    m_stages->setCurrentWidget(m_target ? m_form : m_pickStage);
    if (m_target)
        m_create->setFocus();
    refreshSentence();
}

void LinkObjectSheet::refreshSentence()
{
    // Without a target the old sentence stays in place, unseen because the picker covers the form.
    // The next pick writes a new one.
    if (m_target)
        m_sentence->setText(
            sentence(m_sourceTitle, m_target->title, type(), m_reverse->isChecked()));
}

void LinkObjectSheet::createLink()
{
    // Disabling the button is not enough, since createLink() is public and can be called directly.
    // This check keeps a second request from starting while one is under way.
    if (!m_target || m_saving)
        return;
    const PickedObject target = *m_target;
    // Set before sendLink(), because a QCoro task starts running at once. If the request ended
    // within that call, setting the flag afterwards would leave the sheet saving for good.
    setSaving(true);
    setError(std::nullopt);
    const bool reversed = m_reverse->isChecked();
    QPointer<LinkObjectSheet> self(this);
    // The ends are swapped by the same rule as in sentence(). For source "a" and target "b", the
    // call sends a, b normally and b, a when reversed. The returned task is dropped on purpose:
    // the coroutine runs on without it.
    sendLink(RelationshipService(m_api, m_workspaceId), reversed ? target.id : m_sourceId,
             reversed ? m_sourceId : target.id, type(), m_onCreated, m_onClose, self,
             [self](bool made) {
                 // No null test is needed on self here, as sendLink() has checked the same pointer
                 // just before calling. The sheet becomes usable again after either result.
                 if (!made)
                     self->setError(failureText);
                 self->setSaving(false);
             });
}

// Both Cancel buttons and Escape end here. QDialog::reject() is not called directly; leaving goes
// through leaveSheet() and the presenter's onClose. A request already sent is not cancelled.
void LinkObjectSheet::reject()
{
    leaveSheet(*this, [this] { m_onClose(); });
}

void LinkObjectSheet::setSaving(bool saving)
{
    m_saving = saving;
    // Only "Create link" is blocked. Back, Cancel and the form's controls keep working, and
    // changes to them do not affect the request, which already has its values.
    m_create->setEnabled(!saving);
}

void LinkObjectSheet::setError(std::optional<QString> text)
{
    // An empty optional both hides the line and clears the previous text.
    m_error->setVisible(text.has_value());
    m_error->setText(text.value_or(QString()));
}
