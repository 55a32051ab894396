// Drives a libFuzzer entry point without libFuzzer: every file of the given
// corpus folders, then deterministic random inputs and byte-level mutations
// of the corpus. A crash or sanitizer report fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Reads the whole corpus into memory, passes each file to this entry point unchanged, then makes
// 20000 generated calls. Even rounds mutate a corpus entry and odd rounds use random bytes; with
// no corpus, all are random. Return values are ignored, so the last message is reached only if no
// call ended the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty range instead of an
        // exception.
        for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const auto &input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    // The fixed seed repeats the same number sequence on each run.
    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (int round = 0; round < 20000; ++round) {
        if (!corpus.empty() && round % 2 == 0) {
            buf = corpus[rng() % corpus.size()];
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int f = 0; f < flips && !buf.empty(); ++f)
                buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
            // About one mutated input in four is also cut; the remainder is below the old size, so
            // it gets shorter, possibly empty.
            if (!buf.empty() && rng() % 4 == 0)
                buf.resize(rng() % buf.size());
        } else {
            buf.resize(rng() % 512);
            for (auto &b : buf)
                b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("fuzz replay: %zu corpus inputs, 20000 generated inputs, no fault\n", corpus.size());
    return 0;
}
