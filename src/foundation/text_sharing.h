#pragma once

#include <QSet>
#include <QString>

#include <optional>

// One string per distinct text among records decoded together: a text equal to one seen before
// is replaced by that one, so the records share its storage (Qt's implicit sharing) rather than
// each holding a copy. Values are unchanged. For the few words a long list repeats in one member
// (kinds, statuses, times), one sharing per member: a pass over the records then reads each word
// from one place in memory instead of one heap block per record. A run of one word is found
// without a lookup; past `distinctWords` words a new one is kept as it is, so a member whose
// texts are all different costs a lookup each and no more. Empty texts are left as they are, so
// a null text stays null and an empty one empty.
class TextSharing
{
public:
    void share(QString &text);
    void share(std::optional<QString> &text)
    {
        if (text)
            share(*text);
    }

    static constexpr qsizetype distinctWords = 1024;

private:
    QSet<QString> m_seen;
    QString m_last;
};
