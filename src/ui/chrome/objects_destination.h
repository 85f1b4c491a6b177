#pragma once

#include "tallowin_kit/clock.h"

#include <QString>
#include <QWidget>

#include <functional>

class APIClient;
class CollectionsService;
class ObjectsView;
class ObjectsViewModel;
class ShimmerClock;
struct MemoryNames;

// The Objects destination: one objects browser model (pages of 50) for the workspace, kept as
// long as the destination lives, and its page; opening an object goes to `onOpen`. A fact's row
// reads as the memory home reads it, with `names`.
class ObjectsDestination final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    ObjectsDestination(APIClient &api, QString workspaceId, const TallowinKit::Clock &clock,
                       ShimmerClock &shimmer, CollectionsService &collections,
                       const MemoryNames &names,
                       std::function<void(const QString &objectId)> onOpen,
                       QWidget *parent = nullptr);
    ~ObjectsDestination() override;

    ObjectsViewModel &model() const { return *m_model; }
    ObjectsView *view() const { return m_view; }

private:
    ObjectsViewModel *m_model;
    ObjectsView *m_view;
};
