#pragma once

#include "agents/live_state/agent_live_state.h"
#include "foundation/hook.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/composer/ports/recipe_editor_sheet_opening.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AttentionCueTarget;
class ComposerTextEdit;
class QFontMetrics;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ComposerCardRow;
class PersonaReading;
class TWText;

// A round button showing one kit symbol in a token colour; plain (no bezel), never focused.
class ComposerSymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    ComposerSymbolButton(const QString &symbol, int side, const DynamicColor &color,
                         QWidget *parent = nullptr);
    void setColor(const DynamicColor &color);
    const DynamicColor &color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_side;
    DynamicColor m_color;
};

// A rounded frame: a fill and a 1-px border in token colours; a capsule when `radius` < 0.
class ComposerFrame : public QFrame
{
    Q_OBJECT
public:
    ComposerFrame(const DynamicColor &border, std::optional<DynamicColor> fill, qreal radius,
                  QWidget *parent = nullptr);
    void setBorder(const DynamicColor &border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_border;
    std::optional<DynamicColor> m_fill;
    qreal m_radius;
};

// The composer a conversation embeds: the "@" or "/" suggestion card, the mention chips, the
// attachment strip and the input row (attach button, the framed text box with its placeholder,
// the stop and send buttons). Ctrl+Return sends while focus is inside it. As its conversation
// opens (it shows), the text box takes the focus unless the person is typing in another field of
// the window. Everything it shows follows its view model.
class ComposerWidget : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        // The Steps editor.
        RecipeEditorSheetOpening &recipeEditor;
        // Persona pictures for the avatars.
        const PersonaReading &recipes;
        // The file chooser the paperclip opens (the system's open dialog in the program,
        // `ConversationComposer::chooseFilesToAttach`).
        Required<QList<QUrl>(QWidget *parent)> chooseFiles;
        // A mentioned agent's one state, as its participant row reads it; the server's word
        // until installed.
        Hook<AgentLiveState(const DiscussionAgent &agent)> liveState {listedState};
    };
    static AgentLiveState listedState(const DiscussionAgent &agent)
    {
        return agent.isOnline() ? AgentLiveState::Ready : AgentLiveState::Offline;
    }

    ComposerWidget(ComposerViewModel &model, Services services, QWidget *parent = nullptr);
    ~ComposerWidget() override;

    ComposerViewModel &model() { return m_model; }
    // What it opens and reads through (the composition test checks the program's).
    const Services &services() const { return m_services; }
    ComposerTextEdit *input() const { return m_input; }
    // The text box's height as laid out (52 to 136).
    qreal inputHeight() const { return m_inputHeight; }

    // The placeholder as the text box of `width` shows it whole: all of it, else the invitation
    // without its hints, else the invitation cut at its end with "…".
    static QString placeholderFitting(const QFontMetrics &metrics, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void takeFocusAsOpened();
    void refresh();
    void rebuildCard();
    // The row the keys are on shows it.
    void markHighlightedRow();
    // The clock that re-reads who is working and how mentioned agents are runs while either shows.
    void followTheClock();
    void rebuildChips();
    void rebuildStrip();
    void refreshButtons();
    void setInputHeight(qreal height);
    void chooseFiles();
    void openRecipeEditor();

    ComposerViewModel &m_model;
    Services m_services;
    ComposerFrame *m_card;
    QVBoxLayout *m_cardRows;
    QScrollArea *m_chipsScroll;
    QHBoxLayout *m_chips;
    QScrollArea *m_stripScroll;
    QHBoxLayout *m_strip;
    ComposerSymbolButton *m_attach;
    ComposerFrame *m_textBox;
    ComposerTextEdit *m_input;
    TWText *m_placeholder;
    QWidget *m_sendColumn;
    ComposerSymbolButton *m_stop;
    QStackedWidget *m_sendStack;
    ComposerSymbolButton *m_send;
    AttentionCueTarget *m_attachCue;
    AttentionCueTarget *m_firstMessageCue;
    QTimer *m_workingClock;
    qreal m_inputHeight = 52;
    // What the card, chips and strip were last built from.
    QString m_cardKey;
    // The card's rows the keys move through, in order (its agents or its lists).
    QList<QPointer<ComposerCardRow>> m_offeredRows;
    QString m_chipsKey;
    QList<PendingAttachment> m_stripItems;
};
