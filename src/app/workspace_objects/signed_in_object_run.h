#pragma once

#include "workspace_object_reconcile.h"

class ClientStateSync;
class QObject;
struct SignInServices;

// A reconcile run of the workspace's objects for the signed-in user (none signed in: a run that
// touches nothing). While the client state's hydration has failed, local items may be missing,
// so their copies are not retired. The run ends after any request once `owner` is gone.
WorkspaceObjectReconcile::Run signedInObjectRun(SignInServices &signIn,
                                                const ClientStateSync &clientState,
                                                const QString &workspaceId, const QObject *owner);
