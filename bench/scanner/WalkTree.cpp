// mavrel-walk-tree <folder>: the scanner's folder walk (TreeWalk) alone in a program without Qt, so that timing it
// as a whole process compares like with like against `du -s`: it reads the same entries as a size scan, adds up the
// same bytes and enters every folder the scanner would (links never followed, 256 levels at most).
#include "mavrel/treewalk/TreeWalk.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include <dirent.h>

namespace {

constexpr int kWalkTreeMaxDepth = 256;

struct SizeTotals final : mavrel::treewalk::WalkVisitor {
    std::atomic<long long> nodes{0};
    std::atomic<long long> fileBytes{0};
    int marker = 0;
    // Every folder carries the same token; it owns nothing, so copying it costs no shared count.
    mavrel::treewalk::FolderToken token{std::shared_ptr<void>(), &marker};

    void batch(const mavrel::treewalk::FolderToken&, int depth, int, std::span<const mavrel::treewalk::WalkEntry> entries,
               std::vector<mavrel::treewalk::Descent>& descend) override
    {
        long long n = 0;
        long long bytes = 0;
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (e.type == DT_DIR) {
                ++n;
                if (depth + 1 < kWalkTreeMaxDepth)
                    descend.push_back({i, token});
            } else {
                bytes += e.size;
                n += e.type == DT_REG ? 1 : 0;
            }
        }
        nodes.fetch_add(n, std::memory_order_relaxed);
        fileBytes.fetch_add(bytes, std::memory_order_relaxed);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mavrel-walk-tree <folder>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    SizeTotals totals;
    mavrel::treewalk::TreeWalk walk(totals, {});
    if (!walk.run(argv[1], totals.token)) {
        std::fprintf(stderr, "mavrel-walk-tree: %s is not a folder\n", argv[1]);
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("{\"nodes\": %lld, \"fileBytes\": %lld, \"seconds\": %.6f, \"threads\": %d}\n", totals.nodes.load(), totals.fileBytes.load(),
                seconds.count(), walk.peakThreads());
    return 0;
}
