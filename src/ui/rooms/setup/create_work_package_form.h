#pragma once

#include "rooms/work_package_draft.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RoomTagCloud;
class TWLoader;
class TWText;

// Where a person describes a room before it exists. The compact layout asks for a name, a free
// objective and up to five tags; the full one for a name, a subtitle, an optional band and a
// required objective, then an optional summary and acceptance criteria. Each accepted
// submission is tidied into a draft and handed on by `created`; the form then empties itself.
// It talks to no server, never closes itself and only shows its owner's `creating`. Ctrl+Return
// submits, Escape cancels; the full layout's Objective submits on Return.
class CreateWorkPackageForm : public QWidget
{
    Q_OBJECT
public:
    enum class Field { Name, Subtitle, Band, Objective, Summary, Criteria };

    // Its name, subtitle, band and objective fields keep at most this many characters...
    static constexpr int lineLimit = 120;
    // ...the compact objective, the summary and the criteria this many.
    static constexpr int textLimit = 2000;

    struct Options
    {
        QString title;
        QString subtitle;
        QString icon; // a kit symbol, drawn in the header tile
        QString primaryLabel;
        bool minimal = false;
        bool showBand = false;
        std::optional<WorkPackageDraft> initial;
    };

    explicit CreateWorkPackageForm(Options options, QWidget *parent = nullptr);

    bool creating() const { return m_creating; }
    // The owner is creating the room: both buttons disabled, the primary showing progress.
    void setCreating(bool creating);

    // The editor of a field (a QLineEdit or a QPlainTextEdit), none when the layout has none.
    QWidget *field(Field field) const;
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *cancelButton() const { return m_cancel; }
    RoomTagCloud *tagCloud() const { return m_tags; }
    // Runs the submission as the primary button does.
    void submit();

Q_SIGNALS:
    void created(const WorkPackageDraft &draft);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildCompactFields();
    QWidget *buildFullFields();
    QWidget *buildFooter();
    QLineEdit *lineField(Field field, const QString &placeholder);
    QPlainTextEdit *textField(Field field, const QString &placeholder, int minLines, int maxLines);
    QWidget *group(const QString &label, bool required, QWidget *editor);
    void seed(const WorkPackageDraft &draft);
    QString text(Field field) const;
    void clear();
    void refresh();
    void applyColors();

    const Options m_options;
    bool m_creating = false;
    QHash<int, QWidget *> m_fields;
    RoomTagCloud *m_tags = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
    TWLoader *m_loader = nullptr;
    TWText *m_primaryLabel = nullptr;
    QWidget *m_divider = nullptr;
    bool m_focusedOnce = false;
};
