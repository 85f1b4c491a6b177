#pragma once

#include "foundation/hook.h"
#include "memory/graph/graph_object_picker_model.h"
#include "ui/memory/memory_names.h"

#include <QDialog>

#include <functional>
#include <optional>

class APIClient;
class GraphRootPicker;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class TWSegmentedControl;
class TWText;

// The window-modal 460×540 sheet that links one object, the source, to another: first the object
// picker ("Link to which object?", the source left out), then the relationship as a sentence,
// its type (Supports, Contradicts, References, Supersedes), "Reverse direction", Back, Cancel
// (Escape) and "Create link" (Return). A link still being made when the sheet goes away still
// tells the presenter's actions when it is made; the sheet hears of it only while it exists.
// Main thread.
class LinkObjectSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 540;
    static inline const QString failureText
        = QStringLiteral("Couldn't create the link. Check your connection and try again.");

    // The four types on offer, as sent.
    static const QStringList &relationshipTypes();
    // "Supports", ...: a link's kind as every screen that lists links names it.
    static QString typeLabel(const QString &type);
    // "Release plan supports Budget"; the ends swapped when reversed, "This object"/"this
    // object" for a source without a title.
    static QString sentence(const std::optional<QString> &sourceTitle, const QString &targetTitle,
                            const QString &type, bool reversed);

    // `onCreated` then `onClose` after a link was made; `onClose` alone after Cancel.
    LinkObjectSheet(APIClient &api, QString workspaceId, QString sourceId,
                    std::optional<QString> sourceTitle, MemoryNames names,
                    Required<void()> onCreated, Required<void()> onClose,
                    QWidget *parent = nullptr);

    GraphRootPicker *picker() const { return m_picker; }
    const std::optional<PickedObject> &target() const { return m_target; }
    QString type() const;
    bool isSaving() const { return m_saving; }
    TWText *sentenceLine() const { return m_sentence; }
    TWSegmentedControl *typeControl() const { return m_type; }
    QCheckBox *reverseBox() const { return m_reverse; }
    TWText *errorLine() const { return m_error; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *createButton() const { return m_create; }

    // Runs "Create link" for the target shown now.
    void createLink();

protected:
    void reject() override;

private:
    QWidget *buildForm();
    void setTarget(std::optional<PickedObject> target);
    void setSaving(bool saving);
    void setError(std::optional<QString> text);
    void refreshSentence();

    APIClient &m_api;
    const QString m_workspaceId;
    const QString m_sourceId;
    const std::optional<QString> m_sourceTitle;
    Required<void()> m_onCreated;
    Required<void()> m_onClose;
    std::optional<PickedObject> m_target;
    bool m_saving = false;

    QStackedWidget *m_stages;
    QWidget *m_pickStage = nullptr;
    GraphRootPicker *m_picker;
    QWidget *m_form = nullptr;
    TWText *m_sentence = nullptr;
    TWSegmentedControl *m_type = nullptr;
    QCheckBox *m_reverse = nullptr;
    TWText *m_error = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
};
