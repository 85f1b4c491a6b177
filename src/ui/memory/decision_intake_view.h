#pragma once

#include "foundation/hook.h"
#include "memory/decision_profile/decision_profile.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class DecisionIntakeModel;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class TWText;
class UserProfileStore;

// A stated slider's title ("Acting vs. asking", ...).
QString intakeAxisTitle(DecisionAxis axis);
// What assistive technology reads for a slider: the position as a whole percentage (halves away
// from zero), " toward " and the 1 end's anchor.
QString intakeSliderSpokenValue(double position, const QString &rightAnchor);

// The progress bar over the intake: one thin capsule per question (one for an empty deck), the
// ones reached in the accent colour.
class IntakeProgressBar final : public QWidget
{
    Q_OBJECT
public:
    explicit IntakeProgressBar(QWidget *parent = nullptr);

    // `filled` capsules of `count` (at least one) in the accent colour.
    void setProgress(int count, int filled);
    int count() const { return m_count; }
    int filled() const { return m_filled; }
    QSize sizeHint() const override { return {200, 3}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 1;
    int m_filled = 0;
    // The filled count as drawn, moving toward `m_filled` over 0.2 s.
    qreal m_drawn = 0;
    QVariantAnimation *m_motion;
};

// The window-modal sheet in which a person takes the intake: the introduction, three sliders,
// the questions one at a time and the preview of what agents will be told. Save hands the run
// to the store; Skip (or Escape) leaves with nothing stored. Both end in `onClose`.
class DecisionIntakeView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 560;
    // The line under the instructions the answers became.
    static inline const QString previewFootnoteText
        = QStringLiteral("Editable in Settings → Working style, whenever you like.");

    DecisionIntakeView(DecisionIntakeModel &model, UserProfileStore &store,
                       Required<void()> onClose, QWidget *parent = nullptr);

    DecisionIntakeModel &model() const { return m_model; }
    QAbstractButton *backButton() const;
    QAbstractButton *skipButton() const;
    QAbstractButton *primaryButton() const;
    QAbstractButton *swapButton() const;
    // The current question's option rows, in deck order.
    QList<QAbstractButton *> optionRows() const { return m_optionRows; }
    QList<QSlider *> sliders() const { return m_sliders; }
    TWText *counter() const { return m_counter; }
    IntakeProgressBar *progressBar() const { return m_progress; }
    // The step content shown now (intro, sliders, question or done page).
    QWidget *currentPage() const;

public Q_SLOTS:
    void reject() override;

private:
    QWidget *buildHeader();
    QWidget *buildIntro();
    QWidget *buildSliders();
    QWidget *buildQuestion();
    QWidget *buildDone();
    QWidget *buildFooter();
    void refresh();
    void fadeIn();
    void showQuestion();
    void showPreview();
    void primaryPressed();

    DecisionIntakeModel &m_model;
    UserProfileStore &m_store;
    Required<void()> m_onClose;
    TWText *m_counter = nullptr;
    IntakeProgressBar *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStackedWidget *m_pages = nullptr;
    QGraphicsOpacityEffect *m_pagesOpacity = nullptr;
    QPointer<QVariantAnimation> m_fade;
    QWidget *m_intro = nullptr;
    QWidget *m_sliderPage = nullptr;
    QWidget *m_question = nullptr;
    QWidget *m_done = nullptr;
    QList<QSlider *> m_sliders;
    TWText *m_prompt = nullptr;
    QVBoxLayout *m_options = nullptr;
    QList<QAbstractButton *> m_optionRows;
    QString m_shownQuestion;
    QPushButton *m_swap = nullptr;
    QVBoxLayout *m_previewList = nullptr;
    QWidget *m_previewFootnote = nullptr;
    QWidget *m_previewEmpty = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_primary = nullptr;
};
