// The command line of the data tools: --help prints the usage and what the
// tool does, any other word that starts with '-' is refused instead of being
// taken for a file name, and the count of the remaining arguments is checked.
#pragma once

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace toolargs {

// The tool's plain arguments, or the exit code to end with: 0 after --help,
// 2 for a usage error (with the usage on the error stream).
inline std::optional<int> Parse(int argc, char** argv, const char* tool, const char* usage, const char* about,
                                size_t minCount, size_t maxCount, std::vector<std::string>& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << "usage: " << usage << "\n\n" << about;
            return 0;
        }
        if (a == "--") {
            for (++i; i < argc; ++i) args.emplace_back(argv[i]);
            break;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::cerr << tool << ": unknown option " << a << "\nusage: " << usage << "\n";
            return 2;
        }
        args.push_back(a);
    }
    if (args.size() < minCount || args.size() > maxCount) {
        std::cerr << tool << ": " << (args.size() < minCount ? "missing" : "too many") << " arguments\nusage: " << usage
                  << "\n";
        return 2;
    }
    return std::nullopt;
}

// Why a file cannot be written there ("" when its folder exists): the tools
// create no folder the user did not make.
inline std::string FolderMissing(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (std::filesystem::is_directory(folder, ec)) return "";
    return "the folder " + folder.string() + " does not exist";
}

}  // namespace toolargs
