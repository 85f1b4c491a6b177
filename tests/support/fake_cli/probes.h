#pragma once

#include "persona.h"
#include "scenario.h"

#include <string>
#include <vector>

// Non-interactive invocations (version, sign-in status, model lists, one-shot prompts): the
// exit code when the arguments ask for one, -1 when the CLI should start interactively.
int answerProbe(const Persona &persona, const std::vector<std::string> &args,
                const Scenario &scenario);

// The file whose presence says "/login" signed the persona in, and whether it is there.
std::string loginMark(const Persona &persona);
bool signedInByLogin(const Persona &persona);
