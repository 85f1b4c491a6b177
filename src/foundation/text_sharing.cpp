#include "foundation/text_sharing.h"

void TextSharing::share(QString &text)
{
    if (text.isEmpty())
        return;
    if (const auto seen = m_seen.constFind(text); seen != m_seen.cend())
        text = *seen;
    else
        m_seen.insert(text);
}
