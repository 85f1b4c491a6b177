/*
 * Produces pseudo-random variants of sample replies for tests that need many odd inputs. next()
 * picks a sample and applies a few random insertions and deletions. Every choice draws from the
 * one seeded generator, so the results depend on the seed and on the order of the draws.
 */
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Generated in-app coordinator replies: a small corpus of real ones, mutated at random with
// pieces of the reply grammar, line breaks, wide characters and deletions. Seeded, so a run is
// repeatable.
class GeneratedReplies
{
public:
    explicit GeneratedReplies(quint32 seed)
        : m_random(seed)
    { }

    // One corpus reply with up to five edits.
    QString next()
    {
        QString reply = pick(corpus());
        // bounded(6) gives 0 to 5; with 0 the sample is returned unchanged.
        for (int edit = int(m_random.bounded(6)); edit > 0; --edit) {
            // The extra 1 allows an edit at the very end and keeps the bound above zero when the
            // reply has become empty. Positions count UTF-16 units, so an edit can split a pair
            // such as those in the flag.
            const int at = int(m_random.bounded(int(reply.size()) + 1));
            switch (m_random.bounded(3)) {
            case 0:
                reply.insert(at, pick(pieces()));
                break;
            case 1:
                // Takes out 0 to 7 units; remove() stops at the end of the text.
                reply.remove(at, m_random.bounded(8));
                break;
            default:
                // The range starts at the space and ends below the surrogates, so the inserted
                // unit is a character by itself.
                reply.insert(at, QChar(char16_t(m_random.bounded(0x20, 0xD7FF))));
            }
        }
        return reply;
    }

    // The number and order of entries here and in pieces() decide what a seed yields: adding one
    // changes the replies of existing seeds.
    static const QStringList &corpus()
    {
        static const QStringList replies {
            "On it.\nCALL: list_tasks\nSTOP: Kit",
            "Sure — bringing the team online.\nWAKE: all",
            "```tool_code\nwake_agents(\"Kit\")\n```\nDone, they are now awake.",
            "CALL: update_task obj_1 | block | waiting on review\nTASK: Fix login | the form",
            "ASSIGN: Eve -> planning, ux-design\nCALL: consult_expert Vega | Why? | really",
            "CALL: list_tasks {\"status\": \"completed\"}\nrestart : Kit, Eve",
            "```json\n{\"a\": 1}\n``` CALL: create_task Write docs\nSHUTDOWN: all",
            "Plan:\n\nCALL: create_task Write docs\nSHUTDOWN: all\nSTART: code"};
        return replies;
    }

private:
    static const QStringList &pieces()
    {
        static const QStringList all {"CALL:",       "CALL: ",      "WAKE:",       "stop:",
                                      "RESTART:",    "TASK:",       "ASSIGN:",     "|",
                                      "{",           "}",           "\"",          "```",
                                      "```json",     "\n",          " ",           "\t",
                                      "->",          ",",           "@",           "é",
                                      "🇳🇿",          "\u2028",      "\r\n",        "list_agents",
                                      "update_task", "wake_agents", "stop_agents", "consult_expert",
                                      "all",         "Kit",         "Eve",         "kitty",
                                      "Code",        "human"};
        return all;
    }

    const QString &pick(const QStringList &list)
    {
        // The list must not be empty. The reference stays valid because both lists are static.
        return list.at(m_random.bounded(int(list.size())));
    }

    QRandomGenerator m_random;
};

} // namespace TestSupport
