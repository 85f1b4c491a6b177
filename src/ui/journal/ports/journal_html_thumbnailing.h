#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

// The journal's HTML thumbnails: a page snapshotted offscreen with the network blocked, at a
// 896 by 560 viewport, fitted to the 1120 by 700 thumbnail with its top kept; dark only when
// asked and the page offers a dark scheme. This default makes none.
class JournalHTMLThumbnailing
{
public:
    virtual ~JournalHTMLThumbnailing() = default;

    // Whether this build makes HTML thumbnails at all (the default does not).
    virtual bool snapshotsHTML() const { return false; }
    // The thumbnail of the page; none when it cannot be made.
    virtual QCoro::Task<std::optional<QImage>> snapshot(QString html, bool dark)
    {
        Q_UNUSED(html)
        Q_UNUSED(dark)
        co_return std::nullopt;
    }
};
