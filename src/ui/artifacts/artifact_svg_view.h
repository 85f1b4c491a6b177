#pragma once

#include "tallowin_kit/clock.h"
#include "ui/artifacts/mermaid_renderer.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;
class ShimmerClock;

// An SVG file on the file page, drawn by the shared Mermaid page: a skeleton until the first
// drawing arrives, the drawing at the full width with its proportions, or "This image couldn't be
// displayed." when it cannot be drawn. A new drawing is made only when the file's size or the
// appearance changes; until it is ready the previous one stays. Main thread; built once.
class ArtifactSVGView final : public QWidget
{
    Q_OBJECT
public:
    // What a drawing is made for: the file's size in bytes and the appearance.
    struct TaskKey
    {
        qsizetype bytes = 0;
        bool isDark = false;
        friend bool operator==(const TaskKey &, const TaskKey &) = default;
    };
    static constexpr TallowinKit::Milliseconds pageRecheck {50};

    ArtifactSVGView(MermaidRenderer &renderer, TallowinKit::Sleeper &sleeper, ShimmerClock &shimmer,
                    QWidget *parent = nullptr);

    void setFile(const QByteArray &data, bool isDark, const QString &filename);

    const std::optional<QImage> &image() const { return m_image; }
    bool failed() const { return m_failed; }

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> rasterize(QByteArray data, quint64 generation);
    void present(std::optional<MermaidPicture> picture);
    void fitImage();

    MermaidRenderer &m_renderer;
    TallowinKit::Sleeper &m_sleeper;
    std::optional<TaskKey> m_key;
    quint64 m_generation = 0;
    std::optional<QImage> m_image;
    QSize m_displaySize;
    bool m_failed = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QLabel *m_picture = nullptr;
    QWidget *m_notice = nullptr;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};
