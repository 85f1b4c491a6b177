#pragma once

#include <QString>

#include <optional>

// What a typed purpose line asks of a room's stored one.
struct RoomPurposeEdit
{
    enum class Kind { Unchanged, Set, Clear };
    Kind kind = Kind::Unchanged;
    QString text; // the trimmed line for `set`

    static RoomPurposeEdit unchanged() { return {Kind::Unchanged, {}}; }
    static RoomPurposeEdit set(QString text) { return {Kind::Set, std::move(text)}; }
    static RoomPurposeEdit clear() { return {Kind::Clear, {}}; }
    bool operator==(const RoomPurposeEdit &) const = default;
};

// The new name a rename asks for: the entry trimmed of spaces, tabs and line breaks; none when
// that is empty or only the current name again.
std::optional<QString> roomRenameTarget(const QString &entered, const QString &current);
// The entry against the stored purpose (none reads as empty), both trimmed the same way.
RoomPurposeEdit roomPurposeEdit(const QString &entered, const std::optional<QString> &current);
