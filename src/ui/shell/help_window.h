#pragma once

#include <QWidget>

#include <optional>

// A "Tallowin Help" window, opened on a page slug or on the help's start.
class HelpWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {820, 560};
    static constexpr QSize minimumContentSize {640, 420};

    explicit HelpWindow(std::optional<QString> initialSlug, QWidget *parent = nullptr);

    const std::optional<QString> &initialSlug() const { return m_initialSlug; }

private:
    std::optional<QString> m_initialSlug;
};
