#pragma once

#include "ui/kit/clips.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class RecipeStore;
struct DiscussionAgent;

// Where a cue's clip comes from: a movie ("mp4") or an animated GIF ("gif") by resource name.
struct TWMotionSource
{
    enum class Kind { Video, Gif };
    Kind kind = Kind::Video;
    QString name;

    bool operator==(const TWMotionSource &) const = default;
};

// One small card floating at the bottom-right: a clip beside a name, chips and a detail line,
// gone when its clip has played. Two cues are the same cue when their ids are equal.
struct TWMotionCue
{
    QUuid id = QUuid::createUuid();
    TWMotionSource source;
    QString accessibility;
    std::optional<QString> name; // absent: the clip alone
    QStringList chips;
    std::optional<QString> detail;
    std::optional<QString> accentHex;
    TWClipLoop loop = TWClipLoop::once();
    double width = 380;
    double widthToHeight = 16.0 / 9.0;

    bool operator==(const TWMotionCue &other) const { return id == other.id; }

    // The agent's starting cue: its avatar waving, its name, role and model chips and its
    // persona's tagline; none without an avatar bound to it or without that avatar's movie.
    static std::optional<TWMotionCue> starting(const DiscussionAgent &agent,
                                               const RecipeStore &recipes, TWVideoCache &videos);
};

// The cues on show, newest first, at most six. The shell makes one for the whole run. Main
// thread.
class TWMotionCueCenter final : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype limit = 6;

    using QObject::QObject;

    const QList<TWMotionCue> &active() const { return m_active; }
    // Puts the cue on top; past six the oldest go.
    void show(const TWMotionCue &cue);
    // Removes the cue; an id not on show changes nothing.
    void dismiss(const QUuid &id);

Q_SIGNALS:
    void activeChanged();

private:
    QList<TWMotionCue> m_active;
};
