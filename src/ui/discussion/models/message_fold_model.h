#pragma once

#include <QString>

// The fold of one message body: folded to 200 while taller than 248, with an estimate of the
// lines hidden. Local to the row on screen.
class MessageFoldModel
{
public:
    static constexpr double overflowThreshold = 248;
    static constexpr double foldedHeight = 200;
    static constexpr double lineHeight = 18;
    // The fade runs from opaque at this share of the folded height to clear at its bottom.
    static constexpr double fadeStart = 0.7;

    explicit MessageFoldModel(QString messageId, bool exempt = false)
        : m_messageId(std::move(messageId))
        , m_exempt(exempt)
    { }

    // The body's laid-out height; infinite and not-a-number heights never overflow.
    void measure(double height);
    void toggle() { m_folded = !m_folded; }
    void setExempt(bool exempt) { m_exempt = exempt; }
    bool exempt() const { return m_exempt; }

    bool bodyOverflows() const { return m_bodyOverflows; }
    bool folded() const { return m_folded; }
    int hiddenLines() const { return m_hiddenLines; }
    bool showsFoldedLook() const { return m_bodyOverflows && m_folded && !m_exempt; }
    bool showsControl() const { return m_bodyOverflows && !m_exempt; }

    QString controlObjectName() const;
    QString controlAccessibleName() const;
    QString controlTitle() const;
    // "· about n more lines" while folded, else empty.
    QString hiddenLinesText() const;

private:
    QString m_messageId;
    bool m_exempt = false;
    bool m_bodyOverflows = false;
    int m_hiddenLines = 1;
    bool m_folded = true;
};
