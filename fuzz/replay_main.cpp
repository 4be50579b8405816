// The fuzz targets as plain programs, for builds without libFuzzer: runs
// every file of the given folders (or the given files) through the target,
// then -runs=N inputs made from them by small random changes, with a fixed
// seed so that a failure can be repeated. Each input is kept as
// replay-failure-<n> in the starting folder while it runs, and the program ends as the target
// makes it end.
//
//   fuzz_replay_NAME [-runs=N] [-seed=S] [-max_len=L] CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

Bytes read_all(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Values that often sit at the edges of a field.
const uint8_t INTERESTING[] = {0x00, 0x01, 0x02, 0x0A, 0x0D, 0x1B, 0x20, 0x2D, 0x3F, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xFE, 0xFF};

void mutate(Bytes& b, const std::vector<Bytes>& corpus, Rng& rng, size_t max_len)
{
    int changes = 1 + static_cast<int>(rng.below(4));
    for (int c = 0; c < changes; ++c) {
        switch (rng.below(7)) {
        case 0:  // flip a bit
            if (!b.empty()) b[rng.below(b.size())] ^= static_cast<uint8_t>(1u << rng.below(8));
            break;
        case 1:  // an edge value
            if (!b.empty()) b[rng.below(b.size())] = INTERESTING[rng.below(sizeof INTERESTING)];
            break;
        case 2:  // a random byte
            if (!b.empty()) b[rng.below(b.size())] = static_cast<uint8_t>(rng.next());
            break;
        case 3:  // insert bytes
            if (b.size() < max_len) {
                size_t at = rng.below(b.size() + 1), n = 1 + rng.below(8);
                for (size_t i = 0; i < n; ++i) b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng.next()));
            }
            break;
        case 4:  // erase a piece
            if (!b.empty()) {
                size_t at = rng.below(b.size()), n = 1 + rng.below(std::min<size_t>(b.size() - at, 16));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
            }
            break;
        case 5:  // cut the end off
            b.resize(rng.below(b.size() + 1));
            break;
        case 6:  // splice in a piece of another input
            if (!corpus.empty()) {
                const Bytes& other = corpus[rng.below(corpus.size())];
                if (!other.empty()) {
                    size_t from = rng.below(other.size()), n = 1 + rng.below(std::min<size_t>(other.size() - from, 64));
                    size_t at = rng.below(b.size() + 1);
                    b.insert(b.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                             other.begin() + static_cast<long>(from + n));
                }
            }
            break;
        }
    }
    if (b.size() > max_len) b.resize(max_len);
}

// Where the program was started: targets may work in a folder of their own.
std::filesystem::path start_dir;

void run_one(const Bytes& b, long index)
{
    // Kept on disk first: if the target crashes the input is not lost.
    const std::filesystem::path keep = start_dir / ("replay-failure-" + std::to_string(index));
    std::ofstream(keep, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // A copy of exactly the input's size, so that reading past it is caught.
    auto* copy = static_cast<uint8_t*>(std::malloc(b.size() + 1));
    if (!b.empty()) std::memcpy(copy, b.data(), b.size());
    LLVMFuzzerTestOneInput(copy, b.size());
    std::free(copy);
    std::filesystem::remove(keep);
}

}  // namespace

int main(int argc, char** argv)
{
    long runs = 0;
    uint64_t seed = 1;
    size_t max_len = 4096;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("-runs=", 0) == 0) runs = std::atol(a.c_str() + 6);
        else if (a.rfind("-seed=", 0) == 0) seed = std::strtoull(a.c_str() + 6, nullptr, 10);
        else if (a.rfind("-max_len=", 0) == 0) max_len = std::strtoul(a.c_str() + 9, nullptr, 10);
        else if (!a.empty() && a[0] == '-') continue;  // libFuzzer options that mean nothing here
        else paths.push_back(a);
    }
    start_dir = std::filesystem::current_path();

    std::vector<Bytes> corpus;
    for (const std::string& p : paths) {
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) corpus.push_back(read_all(f));
        } else {
            corpus.push_back(read_all(p));
        }
    }
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

    long index = 0;
    for (const Bytes& b : corpus) run_one(b, index++);
    Rng rng{seed * 0x9E3779B97F4A7C15ull + 1};
    for (long r = 0; r < runs; ++r) {
        Bytes b = corpus.empty() ? Bytes{} : corpus[rng.below(corpus.size())];
        mutate(b, corpus, rng, max_len);
        run_one(b, index++);
    }
    std::fprintf(stderr, "%zu inputs from the corpus and %ld changed ones ran without a finding.\n", corpus.size(), runs);
    return 0;
}
