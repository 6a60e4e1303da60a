/*
 * Starts one std::thread per job, joins them all, and cuts index ranges into runs.
 */
#include "core/Parallel.h"

#include <QtGlobal>
#include <thread>
#include <vector>

namespace parallel {

// hardware_concurrency() may return 0 when the count is unknown; the lower bound makes that 1.
int threads() { return int(qBound(1u, std::thread::hardware_concurrency(), 16u)); }

void atOnce(int n, const std::function<void(int)> &job)
{
    if (n == 1) {
        job(0);
        return;
    }
    std::vector<std::thread> running;
    for (int i = 0; i < n; ++i)
        running.emplace_back(job, i);
    for (std::thread &t : running)
        t.join();
}

void inRuns(int count, int runs, const std::function<void(int, int, int)> &job)
{
    // Multiplied in 64 bits before dividing, so runs join without gaps: 10 items in 3 runs give
    // 0-3, 3-6 and 6-10.
    atOnce(runs, [&](int k) { job(k, int(qint64(count) * k / runs), int(qint64(count) * (k + 1) / runs)); });
}

}  // namespace parallel
