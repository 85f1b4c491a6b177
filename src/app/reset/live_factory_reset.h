#pragma once

#include "app/reset/factory_reset_runner.h"

#include <QPointer>

class ApplicationInfo;
class FrontendApiAuthClient;
class Keyring;
class QuitSequence;

// How the live relaunch leaves: the quit it asks for without a question, after which the
// program starts again in its own process (`RestartInPlace`, from the program's entry).
struct FactoryResetRelaunch
{
    QPointer<QuitSequence> quit;
};

// Deletes every item of the application's keyring services: the workspace credentials and the
// provider keys of the scopes the group selects (".v1" only with a group, ".v1.dev" always),
// both session services, and the hosted sign-in client's own items (its service is the
// application id, removed directly when no client is configured).
void purgeApplicationKeyring(const Keyring &keyring, const std::optional<QString> &accessGroup,
                             FrontendApiAuthClient *hostedAuth, const QString &applicationId);

// Removes the folder with everything in it, going on past what cannot be removed. None when it
// is gone (or never existed); otherwise what the first entry that stayed failed with.
std::optional<QString> removeDataFolder(const QString &path);
