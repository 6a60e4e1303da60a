#pragma once
// Runs already in order (the parts of a long read, each sorted on its own
// thread) visited as one list in that order.

#include <queue>
#include <vector>

// Calls take(run, index) for every item of the runs, the least head next by
// less(runA, indexA, runB, indexB); equal items in run order.
template <class Less, class Take>
void mergeRuns(const std::vector<size_t> &sizes, Less less, Take take)
{
    std::vector<size_t> at(sizes.size(), 0);
    auto after = [&](size_t a, size_t b) {
        return less(b, at[b], a, at[a]) || (!less(a, at[a], b, at[b]) && b < a);
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(after)> heads(after);
    for (size_t r = 0; r < sizes.size(); ++r)
        if (sizes[r] > 0)
            heads.push(r);
    while (!heads.empty()) {
        const size_t r = heads.top();
        heads.pop();
        take(r, at[r]++);
        if (at[r] < sizes[r])
            heads.push(r);
    }
}
