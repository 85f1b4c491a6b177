/*
 * Keeps each room's layout as an entry of one JSON map in the user defaults and works out which
 * panes fit a given width. Loading, storing and forgetting all start from the checked map, and the
 * latter two write it back whole. Fractions pass through one clamp both on reading and on storing.
 * Fitting never alters the layout: it derives the drawn panes and chat width from the flags and
 * the fraction, and the split handle's fraction obeys the same limits.
 */
#include "rooms/room_layout_state.h"

#include "foundation/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

double clampedFraction(double fraction)
{
    // std::clamp would hand NaN back, since every comparison with it is false. Infinities need no
    // such care: they end at 0.25 or 0.75.
    if (std::isnan(fraction))
        return RoomLayoutState::defaultSplitFraction;
    return std::clamp(fraction, RoomLayoutState::minSplitFraction,
                      RoomLayoutState::maxSplitFraction);
}

// One kept layout object; none when a member has the wrong type.
std::optional<RoomLayoutState> layoutFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A missing member passes, so older or shorter forms still read; a member that is present but
    // null counts as the wrong type.
    const auto typed = [&](const char *member, QJsonValue::Type type) {
        return !object.contains(QLatin1String(member))
            || object.value(QLatin1String(member)).type() == type;
    };
    if (!typed("chatVisible", QJsonValue::Bool) || !typed("boardVisible", QJsonValue::Bool)
        || !typed("splitFraction", QJsonValue::Double)
        || !typed("selectedBoardID", QJsonValue::String) || !typed("pane", QJsonValue::String)
        || !typed("splitEnabled", QJsonValue::Bool) || !typed("layout", QJsonValue::String))
        return std::nullopt;

    RoomLayoutState layout;
    double fraction = object.contains(QLatin1String("splitFraction"))
        ? object.value(QLatin1String("splitFraction")).toDouble()
        : RoomLayoutState::defaultSplitFraction;
    fraction = clampedFraction(fraction);
    const QString board = object.value(QLatin1String("selectedBoardID")).toString();
    if (!board.isEmpty())
        layout.selectedBoardID = board;

    // The newest form comes first, and its chatVisible member alone selects it. A missing
    // boardVisible counts as true. Two false flags turn each other on, so both panes show.
    if (object.contains(QLatin1String("chatVisible"))) {
        const bool chat = object.value(QLatin1String("chatVisible")).toBool();
        const bool boardFlag = object.value(QLatin1String("boardVisible")).toBool(true);
        layout.chatVisible = chat || !boardFlag;
        layout.boardVisible = !chat || boardFlag;
    } else if (object.contains(QLatin1String("pane"))) {
        const QString pane = object.value(QLatin1String("pane")).toString();
        if (pane != QLatin1String("chat") && pane != QLatin1String("board"))
            return std::nullopt;
        const bool split = object.value(QLatin1String("splitEnabled")).toBool(false);
        // The fraction is read as the share of the named pane, so for the board it is mirrored
        // into the chat's: 0.6 becomes 0.4, and a missing one becomes 0.55.
        if (pane == QLatin1String("board"))
            fraction = clampedFraction(1 - fraction);
        layout.chatVisible = pane == QLatin1String("chat") || split;
        layout.boardVisible = pane == QLatin1String("board") || split;
    } else if (object.contains(QLatin1String("layout"))) {
        // An unknown word here leaves both panes showing and the fraction as read, whereas an
        // unknown pane above rejects the entry.
        const QString older = object.value(QLatin1String("layout")).toString();
        if (older == QLatin1String("chat")) {
            layout.boardVisible = false;
        } else if (older == QLatin1String("board")) {
            layout.chatVisible = false;
        } else if (older == QLatin1String("both")) {
            fraction = clampedFraction(1 - fraction);
        }
    }
    layout.splitFraction = fraction;
    return layout;
}

QJsonObject layoutToJson(const RoomLayoutState &layout)
{
    QJsonObject object {{QStringLiteral("chatVisible"), layout.chatVisible},
                        {QStringLiteral("boardVisible"), layout.boardVisible},
                        {QStringLiteral("splitFraction"), layout.splitFraction}};
    if (layout.selectedBoardID)
        object.insert(QStringLiteral("selectedBoardID"), *layout.selectedBoardID);
    return object;
}

// The kept map, its objects still unread; empty when any part of it does not read.
QJsonObject storedMap(UserDefaults &defaults)
{
    const QByteArray data = defaults.value(RoomLayoutState::storageKey).toByteArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject map = document.object();
    // One bad entry empties the whole result, so the next store begins a new map holding just its
    // own room.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!layoutFromJson(it.value()))
            return {};
    }
    return map;
}

void writeMap(const QJsonObject &map, UserDefaults &defaults)
{
    defaults.setValue(RoomLayoutState::storageKey,
                      QJsonDocument(map).toJson(QJsonDocument::Compact));
}

} // namespace

QString roomPaneRawValue(RoomPane pane)
{
    return pane == RoomPane::Chat ? QStringLiteral("chat") : QStringLiteral("board");
}

RoomLayoutState RoomLayoutState::load(const QString &roomID, UserDefaults &defaults)
{
    const QJsonObject map = storedMap(defaults);
    if (const auto entry = map.constFind(roomID); entry != map.constEnd())
        return layoutFromJson(entry.value()).value_or(RoomLayoutState {});
    return {};
}

void RoomLayoutState::store(const QString &roomID, UserDefaults &defaults) const
{
    // Other rooms' entries are carried over as raw objects, so one in an older form stays in that
    // form until its own room is stored.
    QJsonObject map = storedMap(defaults);
    if (!roomID.isEmpty()) {
        // A copy is normalised, leaving this layout as it was. Two hidden panes are kept as two
        // shown ones, the same answer layoutFromJson gives for two false flags.
        RoomLayoutState kept = *this;
        kept.splitFraction = clampedFraction(splitFraction);
        if (!kept.chatVisible && !kept.boardVisible)
            kept.chatVisible = kept.boardVisible = true;
        map.insert(roomID, layoutToJson(kept));
    }
    writeMap(map, defaults);
}

void RoomLayoutState::forget(const QString &roomID, UserDefaults &defaults)
{
    QJsonObject map = storedMap(defaults);
    if (!map.contains(roomID))
        return;
    map.remove(roomID);
    writeMap(map, defaults);
}

QList<RoomPane> RoomLayoutState::visiblePanes(bool chat, bool board)
{
    QList<RoomPane> panes;
    if (chat)
        panes << RoomPane::Chat;
    if (board)
        panes << RoomPane::Board;
    if (panes.isEmpty())
        panes << RoomPane::Board;
    return panes;
}

RoomLayoutState::Fit RoomLayoutState::fit(double width) const
{
    Fit fitted;
    fitted.panes = visiblePanes(chatVisible, boardVisible);
    // With one pane, or a width that is not yet usable, the panes follow the flags and no chat
    // width is given.
    if (!(chatVisible && boardVisible && std::isfinite(width) && width > 0))
        return fitted;
    // The widest the chat may be with the board still at its minimum. Both panes need 450 + 11 +
    // 260 = 721: at 720 this is 449 and the chat is drawn alone.
    const double room = width - splitHandleWidth - boardMinWidth;
    if (room >= chatMinWidth) {
        // The board's minimum wins over the fraction: at width 800 a fraction of 0.75 asks for
        // 600, but the chat gets 529.
        fitted.chatWidth
            = std::min(room, std::max(chatMinWidth, clampedFraction(splitFraction) * width));
        return fitted;
    }
    fitted.panes = {RoomPane::Chat};
    fitted.boardAutoHidden = true;
    return fitted;
}

double RoomLayoutState::fittedSplitFraction(double requested, double width, double handleWidth)
{
    // Same limits as fit, given back as a fraction: 0.75 at width 800 becomes 529 / 800, about
    // 0.66. When the width is unusable or too small for both panes, only the clamp applies.
    double fraction = clampedFraction(requested);
    if (std::isfinite(width) && width > 0) {
        const double room = width - handleWidth - boardMinWidth;
        if (room >= chatMinWidth)
            fraction = std::min(room, std::max(chatMinWidth, fraction * width)) / width;
    }
    return fraction;
}
