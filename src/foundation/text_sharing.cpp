/*
 * Swaps a repeated text for the equal one already held, trying the latest word before the set.
 */
#include "foundation/text_sharing.h"

void TextSharing::share(QString &text)
{
    if (text.isEmpty())
        return;
    if (text == m_last) {
        text = m_last;
        return;
    }
    if (const auto seen = m_seen.constFind(text); seen != m_seen.cend())
        text = *seen;
    else if (m_seen.size() < distinctWords)
        m_seen.insert(text);
    // Remembered even when the set is full, so a run of an unlisted word still shares.
    m_last = text;
}
