#pragma once

#include "diagnostics/help/help_surface.h"

#include <QWidget>

#include <optional>

class HelpLinks;
class QVBoxLayout;
class TWText;

// Why a change to a board was refused: the title on the first line, the stop rule's or the
// lane order's words under it, and a "Why?" link when there is a help page, on an amber wash.
// The texts are shown as plain text (rule words are the person's, titles name cards).
class RoomRuleRefusalPanel final : public QWidget
{
    Q_OBJECT
public:
    RoomRuleRefusalPanel(HelpLinks &help, QWidget *parent = nullptr);

    void setRefusal(const QString &title, const QString &words, std::optional<HelpSurface> help);
    TWText *titleText() const { return m_title; }
    TWText *wordsText() const { return m_words; }
    QWidget *helpLink() const { return m_link; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HelpLinks &m_helpLinks;
    TWText *m_title;
    TWText *m_words;
    QVBoxLayout *m_column;
    std::optional<HelpSurface> m_help;
    QWidget *m_link = nullptr;
};
