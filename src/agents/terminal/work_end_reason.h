#pragma once

// Why a turn ended: its end was watched on screen, the pane can no longer be read (the agent may
// still be working), or the person stopped it.
enum class WorkEndReason { ObservedIdle, LostSight, StoppedByHuman };
