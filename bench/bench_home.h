#pragma once
// A home folder of the benchmark's own, removed at exit, so that a run
// never reads or writes the user's preferences and presets.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct BenchTemporaryHome {
    BenchTemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "am_bench_home_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            setenv("HOME", path.c_str(), 1);
        }
    }
    ~BenchTemporaryHome()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    BenchTemporaryHome(const BenchTemporaryHome&) = delete;
    BenchTemporaryHome& operator=(const BenchTemporaryHome&) = delete;
    std::string path;
};
