#pragma once
// How every benchmark compares the tool with its baseline on a shared,
// noisy machine: the two run in turn (tool, baseline, tool, baseline, ...)
// so a slow spell hits both sides of a pair alike, and the figure is the
// median of the pairs' ratios, not a best-of or a median of each side.
//
// Besides their own report, benchmarks print one "row" line per figure for
// scripts/bench's table, and end with "ratio X": their headline figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Paired {
    std::vector<double> tool, baseline;

    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    void Add(double toolFigure, double baselineFigure) {
        tool.push_back(toolFigure);
        baseline.push_back(baselineFigure);
    }
    // Tool over baseline, pair by pair (figures where more is worse: times).
    double Ratio() const {
        std::vector<double> r;
        for (size_t i = 0; i < tool.size() && i < baseline.size(); ++i)
            if (baseline[i] > 0) r.push_back(tool[i] / baseline[i]);
        return Median(r);
    }
    double Tool() const { return Median(tool); }
    double Baseline() const { return Median(baseline); }
};

// Runs `passes` pairs; each callable returns its figure (seconds, bytes,
// ...). Every other pair runs the baseline first, so that whatever the
// first of two runs pays (a cold cache, a peer still settling) or the
// second gains falls on both sides alike.
template <typename ToolPass, typename BaselinePass>
Paired Interleave(int passes, ToolPass tool, BaselinePass baseline) {
    Paired p;
    for (int i = 0; i < passes; ++i) {
        double t = 0, b = 0;
        if (i % 2 == 0) {
            t = tool();
            b = baseline();
        } else {
            b = baseline();
            t = tool();
        }
        p.Add(t, b);
    }
    return p;
}

// One round of two runs a side in mirrored order (tool, baseline,
// baseline, tool; every other round baseline first), so that a load that
// rises or falls over the round costs both sides alike; the round's figure
// is each side's mean. Over many rounds, the median of the rounds' ratios
// moves far less from one run of a benchmark to the next than the ratio of
// single pairs does.
template <typename ToolPass, typename BaselinePass>
void MirroredRound(Paired& figures, int round, ToolPass tool, BaselinePass baseline) {
    const bool baselineFirst = round % 2 == 1;
    double t = 0, b = 0;
    for (int turn = 0; turn < 4; ++turn) {
        if ((turn == 0 || turn == 3) != baselineFirst)
            t += tool();
        else
            b += baseline();
    }
    figures.Add(t / 2, b / 2);
}

template <typename Work>
double TimeSeconds(Work work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One line of scripts/bench's table; target <= 0: none set.
inline void Row(const std::string& work, const std::string& tool, const std::string& baseline, double ratio,
                double target) {
    std::printf("row\t%s\t%s\t%s\t%.3f\t%s\n", work.c_str(), tool.c_str(), baseline.c_str(), ratio,
                target > 0 ? std::to_string(target).substr(0, 4).c_str() : "-");
}

inline std::string Fixed(double value, const char* unit, int decimals = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

inline void PrintRatio(double ratio) {
    std::printf("ratio %.3f\n", ratio);
    std::fflush(stdout);
}

}  // namespace bench
