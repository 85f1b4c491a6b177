#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What casting a team into a room came to: cast (with how many agents the server created),
// incomplete (some personas got no agent: their names, crew order; the others are cast), or
// nothing done for an empty room id or a team without a crew.
struct CastOutcome
{
    enum class Kind { Cast, Incomplete, NoCrew };
    Kind kind = Kind::NoCrew;
    int minted = 0;
    QStringList failed;

    static CastOutcome cast(int minted) { return {Kind::Cast, minted, {}}; }
    static CastOutcome incomplete(int minted, QStringList failed)
    {
        return {Kind::Incomplete, minted, std::move(failed)};
    }
    static CastOutcome noCrew() { return {Kind::NoCrew, 0, {}}; }
    bool operator==(const CastOutcome &) const = default;

    // The rooms model's error after an incomplete cast; none otherwise.
    std::optional<QString> errorText() const;
};

// The team a new room starts with: an existing deployed team, none, or one the person builds
// next on the Team destination.
struct NewRoomTeamChoice
{
    enum class Kind { Existing, Skip, Build };
    Kind kind = Kind::Skip;
    QString teamID; // existing

    static NewRoomTeamChoice existing(QString teamID)
    {
        return {Kind::Existing, std::move(teamID)};
    }
    static NewRoomTeamChoice skip() { return {Kind::Skip, {}}; }
    static NewRoomTeamChoice build() { return {Kind::Build, {}}; }
    bool operator==(const NewRoomTeamChoice &) const = default;
};
