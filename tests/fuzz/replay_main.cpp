// Runs a fuzz target once on each file given, or on each file of a folder given, as a libFuzzer
// program does with -runs=0: the corpora become regression tests in builds without libFuzzer.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// The whole file, or false with the reason in problem.
bool readWhole(const fs::path& path, std::vector<uint8_t>& bytes, std::string& problem) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        problem = std::strerror(errno);
        return false;
    }
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(in);
    std::fclose(in);
    if (failed) problem = "read error";
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        fs::path path = argv[i];
        if (fs::is_directory(path, error)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "%s: %s is neither a file nor a folder\n", argv[0], argv[i]);
            return 2;
        }
        if (error) {
            std::fprintf(stderr, "%s: cannot list %s: %s\n", argv[0], argv[i], error.message().c_str());
            return 2;
        }
    }
    // An empty corpus would make a test that passes without running anything.
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs to run\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& path : inputs) {
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!readWhole(path, bytes, problem)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], path.c_str(), problem.c_str());
            return 2;
        }
        // A copy of exactly the input's size, so that a sanitizer build sees a read past its end.
        std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), input.get());
        std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(input.get(), bytes.size());
    }
    std::printf("%zu inputs run\n", inputs.size());
    return 0;
}
