#pragma once
// Work split over the machine's processors: a long read in parts, a large
// list sorted or filtered in runs.

#include <functional>

namespace parallel {

// How many threads such work is worth here: the cores, at most 16.
int threads();
// Runs job(0) … job(n - 1) each on a thread of its own and waits for all
// (job(0) on this thread when n is 1). A job catches what it throws.
void atOnce(int n, const std::function<void(int)> &job);
// Splits 0 … count - 1 into runs of about the same length and calls
// job(run, from, to) for each at once (to is past the run's end).
void inRuns(int count, int runs, const std::function<void(int run, int from, int to)> &job);

}  // namespace parallel
