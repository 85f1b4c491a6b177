#pragma once

#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QWidget>

class QVBoxLayout;
class TWLoader;
class TWText;

// The setup wizard's small shared pieces.

// The rows' card: a column without spacing on the surface colour, rounded 12.
class SetupCard final : public QWidget
{
    Q_OBJECT
public:
    explicit SetupCard(QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};

// One text in a status tone on that tone at 10 %, rounded 8.
class SetupNotice final : public QWidget
{
    Q_OBJECT
public:
    SetupNotice(TWStatus tone, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TWStatus m_tone;
    TWText *m_text;
};

// The inline spinner beside a control whose operation runs (accent, no label); hidden at first.
TWLoader *makeSetupSpinner(QWidget *parent);
// Wrapped plain text in a type and colour.
TWText *setupText(const QString &text, const TypeToken &type, const DynamicColor &color,
                  QWidget *parent);
// A small push button; the prominent one is filled with the accent colour.
class QPushButton;
QPushButton *makeSetupButton(const QString &text, bool prominent, QWidget *parent);
