// A user's other tool rewriting its configuration file in a loop, as the AI tools do on their
// own: by rename on odd turns, in place on even ones, in bursts of ten with a pause between.
// After each write it records the text it wrote in the record file (by rename). It stops when
// the stop file exists.
//   config_rewriter <path> <record> <stop>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

bool writeWhole(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool replaceByRename(const std::string &path, const std::string &text)
{
    const std::string temporary = path + ".rewriter-tmp";
    return writeWhole(temporary, text) && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string path = argv[1];
    const std::string record = argv[2];
    const std::string stop = argv[3];
    for (long turn = 1; access(stop.c_str(), F_OK) != 0; ++turn) {
        const std::string text = "{\n  \"numStartups\": " + std::to_string(turn)
            + ",\n  \"bigCounter\": 123456789012345678901234567890" + std::to_string(turn)
            + ",\n  \"projects\": {\n    \"/home/ann/other\": {\"hasTrustDialogAccepted\": "
              "true}\n  },\n  \"tipsHistory\": {\"turn\": "
            + std::to_string(turn) + "}\n}\n";
        const bool written = turn % 2 ? replaceByRename(path, text) : writeWhole(path, text);
        if (!written || !replaceByRename(record, text))
            return 1;
        usleep(turn % 10 ? 1000 : 30000);
    }
    return 0;
}
