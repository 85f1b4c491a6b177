#include "probes.h"

int answerProbe(const Persona &, const std::vector<std::string> &, const Scenario &)
{
    return -1;
}
