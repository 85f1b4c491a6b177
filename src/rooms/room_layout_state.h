#pragma once

#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// The two panes of a room, left to right.
enum class RoomPane { Chat, Board };

// "chat" or "board", as kept and in accessibility ids.
QString roomPaneRawValue(RoomPane pane);

// One room's chat and board layout: which panes show, the chat's share of the width when both
// do, and the child board the board pane shows (none: the room's own). Every room's layout is
// kept in one JSON map under "tallowin.rooms.layout.v1", read leniently (three older forms
// included); a stored layout always shows a pane and splits between 25 % and 75 %.
struct RoomLayoutState
{
    static inline const QString storageKey = QStringLiteral("tallowin.rooms.layout.v1");
    static constexpr double defaultSplitFraction = 0.45;
    static constexpr double minSplitFraction = 0.25;
    static constexpr double maxSplitFraction = 0.75;
    static constexpr double chatMinWidth = 450;
    static constexpr double boardMinWidth = 260;
    static constexpr double splitHandleWidth = 11;

    bool chatVisible = true;
    bool boardVisible = true;
    double splitFraction = defaultSplitFraction;
    std::optional<QString> selectedBoardID;

    bool operator==(const RoomLayoutState &) const = default;

    // The layout as the room can draw it at one width.
    struct Fit
    {
        QList<RoomPane> panes;
        std::optional<double> chatWidth; // both panes drawn
        bool boardAutoHidden = false; // shown in the layout, dropped for lack of width
        bool operator==(const Fit &) const = default;
    };

    // The kept layout of a room, or the default one.
    static RoomLayoutState load(const QString &roomID, UserDefaults &defaults);
    // Keeps this layout as the room's (normalised); an empty room id rewrites the map unchanged.
    void store(const QString &roomID, UserDefaults &defaults) const;
    // Drops the room's entry; nothing is written when it had none.
    static void forget(const QString &roomID, UserDefaults &defaults);

    // Chat, then board, by their flags; the board alone when neither is set.
    static QList<RoomPane> visiblePanes(bool chat, bool board);
    // The chat keeps at least 450 pt; the board hides when fewer than 260 pt would be left.
    Fit fit(double width) const;
    // The fraction the fit draws for a requested one: what the split handle keeps.
    static double fittedSplitFraction(double requested, double width,
                                      double handleWidth = splitHandleWidth);
};
