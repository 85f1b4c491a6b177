#include "probes.h"

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

// Scenario keys of the non-interactive answers:
//   version = 1.2.3            what "--version" prints after the name
//   auth = signed-in | signed-out | unreadable | cannot-run
//                              (signed-out reads signed-in once "/login" signed it in, below)
//   models = a,b               the model ids a model list prints (default per persona)
//   probe.hang = on            every probe hangs (for deadlines)
//   oneshot.reply = text       the answer of a print-mode run (default "answer: <prompt>")
//   oneshot.exit = N           its exit code (default 0)
//   oneshot.ms = N             how long it works first (-1: until killed)
//   ollama.list = text         what "ollama list" prints, "\n" for line feeds (none: exit 1)
//   ollama.show.<name> = text  what "ollama show <name>" prints (none: exit 1)
//   ollama.show.hang = <name>  that show ignores SIGTERM and never ends
//   ollama.host = address      the one address the runtime answers at: list and show fail
//                              (exit 1, as the real CLI does unable to connect) unless
//                              OLLAMA_HOST names it (none: any address answers)

// Where "/login" typed in the interactive CLI leaves its sign-in, beside the scenario.
std::string loginMark(const Persona &persona)
{
    const char *home = std::getenv("FAKE_CLI_HOME");
    return std::string(home ? home : ".") + "/" + persona.name + ".signed-in";
}

bool signedInByLogin(const Persona &persona)
{
    return std::ifstream(loginMark(persona)).good();
}

namespace {

bool has(const std::vector<std::string> &args, const std::string &word)
{
    for (const std::string &a : args)
        if (a == word)
            return true;
    return false;
}

void sleepMs(long ms)
{
    if (ms < 0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<std::string> modelIds(const Persona &persona, const Scenario &scenario)
{
    const std::string fallback
        = persona.name == "agy" ? "gemini-3-pro,gemini-3-flash" : "auto,sonnet-4,gpt-5";
    std::vector<std::string> ids;
    std::string rest = scenario.text("models", fallback);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        ids.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return ids;
}

int cannotRun()
{
    std::fprintf(stderr, "zsh: bad CPU type in executable\n");
    return 126;
}

int signInStatus(const Persona &persona, const Scenario &scenario)
{
    std::string auth = scenario.text("auth", "signed-in");
    if (auth == "signed-out" && signedInByLogin(persona))
        auth = "signed-in";
    if (auth == "cannot-run")
        return cannotRun();
    if (auth == "unreadable") {
        std::printf("status: something happened\n");
        return 0;
    }
    const bool signedIn = auth == "signed-in";
    if (persona.name == "claude") {
        std::printf("{\"loggedIn\": %s, \"authMethod\": \"claude.ai\"}\n",
                    signedIn ? "true" : "false");
        return signedIn ? 0 : 1;
    }
    if (persona.name == "agy") {
        if (!signedIn) {
            std::printf("Please   sign\nIN to list models.\n");
            return 1;
        }
        for (const std::string &id : modelIds(persona, scenario))
            std::printf("%s\t%s model\n", id.c_str(), id.c_str());
        return 0;
    }
    std::printf(signedIn ? "Logged in\n" : "Not logged in\n");
    return signedIn ? 0 : 1;
}

int oneShot(const std::vector<std::string> &args, const Scenario &scenario)
{
    // The prompt is the last argument, or standard input when there is none ("-" for Codex):
    // an option, or the value of an option, ends the line then.
    static const std::vector<std::string> valued {"--model", "--effort", "-c",
                                                  "--append-system-prompt"};
    std::string prompt = args.size() > 1 ? args.back() : std::string();
    const bool optionValue = args.size() > 2
        && std::find(valued.begin(), valued.end(), args[args.size() - 2]) != valued.end();
    if (args.size() == 1 || prompt.rfind("-", 0) == 0 || optionValue)
        prompt.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    sleepMs(scenario.number("oneshot.ms", 0));
    std::printf("%s\n", scenario.text("oneshot.reply", "answer: " + prompt).c_str());
    return static_cast<int>(scenario.number("oneshot.exit", 0));
}

int ollamaCommand(const std::vector<std::string> &args, const Scenario &scenario)
{
    const std::string host = scenario.text("ollama.host");
    if (!host.empty()) {
        const char *asked = std::getenv("OLLAMA_HOST");
        if (!asked || host != asked) {
            std::fprintf(stderr, "Error: could not connect to ollama app, is it running?\n");
            return 1;
        }
    }
    if (args.front() == "list") {
        const std::string listing = scenario.text("ollama.list", "\x01");
        if (listing == "\x01")
            return 1;
        std::printf("%s\n", listing.c_str());
        return 0;
    }
    const std::string name = args.size() > 1 ? args[1] : std::string();
    if (scenario.text("ollama.show.hang") == name) {
        std::signal(SIGTERM, SIG_IGN);
        sleepMs(-1);
    }
    const std::string shown = scenario.text("ollama.show." + name, "\x01");
    if (shown == "\x01")
        return 1;
    std::printf("%s\n", shown.c_str());
    return 0;
}

} // namespace

int answerProbe(const Persona &persona, const std::vector<std::string> &args,
                const Scenario &scenario)
{
    if (args.empty())
        return -1;
    const std::string &first = args.front();
    if (persona.name == "ollama" && (first == "list" || first == "show"))
        return ollamaCommand(args, scenario);
    const bool probe = first == "--version" || (first == "auth" && has(args, "status"))
        || (first == "login" && has(args, "status")) || first == "status" || first == "models"
        || first == "--list-models" || first == "-p" || first == "exec" || first == "--print";
    if (!probe)
        return -1;
    if (scenario.flag("probe.hang"))
        sleepMs(-1);
    if (first == "--version") {
        std::printf("%s %s\n", persona.name.c_str(), scenario.text("version", "1.2.3").c_str());
        return 0;
    }
    if (first == "--list-models") {
        if (scenario.text("auth", "signed-in") == "cannot-run")
            return cannotRun();
        std::printf("Available models\n\n");
        for (const std::string &id : modelIds(persona, scenario))
            std::printf("%s - %s model\n", id.c_str(), id.c_str());
        return 0;
    }
    if (first == "-p" || first == "exec" || first == "--print")
        return oneShot(args, scenario);
    return signInStatus(persona, scenario);
}
