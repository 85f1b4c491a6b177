/*
 * Holds one process-wide list of kinds, replaced whole by fill() and read by the other functions.
 */
#include "coding_tool_kinds.h"

namespace TallowinKit::CodingToolKinds {

namespace {

QStringList &kinds()
{
    static QStringList filled;
    return filled;
}

} // namespace

const QStringList &all()
{
    return kinds();
}

bool contains(const QString &kind)
{
    return kinds().contains(kind);
}

QSet<QString> set()
{
    return {kinds().cbegin(), kinds().cend()};
}

void fill(QStringList filled)
{
    kinds() = std::move(filled);
}

Scope::Scope(QStringList filled)
    : m_before(all())
{
    fill(std::move(filled));
}

Scope::~Scope()
{
    // Nested scopes must end in reverse order, or an older list overwrites the current one.
    fill(std::move(m_before));
}

} // namespace TallowinKit::CodingToolKinds
