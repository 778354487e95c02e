// Per-line cost of the equation-set work at 20,000 generated lines against
// the same at 2,000 (the baseline): validation of every line, save + load of
// the set file, and the controller file's encoding and decoding (without the
// controller's size limits, which a set this large exceeds). A ratio near 1
// means the work grows linearly. Then a 200-line set is validated, saved,
// loaded, compiled and read back through real files.
//
//   bench_equations [template.dat]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "equations/EquationFile.h"
#include "equations/EquationParser.h"
#include "equations/EquationSet.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"

using namespace ferrolyn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kRefTemperature = 0x50217001;

// A plausible mix: temporaries, user registers reading them, parameter
// references, reals and conditions; every temporary a line uses is defined.
EquationSet Generate(int lines) {
    EquationSet set;
    set.SetName("Bench");
    for (int i = 0; i < lines; ++i) {
        CEquation line;
        const int t = 1 + (i / 5) % 100;
        switch (i % 5) {
        case 0:
            line.target = kTargetTempBool;
            line.index = static_cast<std::int16_t>(t);
            line.operand = {257, 0, 0, 0, 0};
            line.kind = {kKindRegister, kKindConstant, 0, 0, 0};
            line.op = {kTokAnd | kNotFlag, 0, 0, 0, 0};
            break;
        case 1:
            line.target = kTargetTempFloat;
            line.index = static_cast<std::int16_t>(t);
            line.operand = {double(kRefTemperature), 1.5, 0, 0, 0};
            line.kind = {kKindReference, kKindReal, 0, 0, 0};
            line.op = {kTokTimes, 0, 0, 0, 0};
            break;
        case 2:
            line.target = kTargetUserFloat;
            line.index = static_cast<std::int16_t>(t);
            line.operand = {double(t), 2, double(3 * 256 + 7), 0, 0};
            line.kind = {kKindTempFloat, kKindInteger, kKindRegister, 0, 0};
            line.op = {kTokPlus, kTokMinus, 0, 0, 0};
            break;
        case 3:
            line.target = kTargetDigOutFirst + (i % 78);
            line.index = static_cast<std::int16_t>(line.target - 3);
            line.operand = {2, double(t), 0, 0, 0};
            line.kind = {kKindConstant, kKindTempBool, 0, 0, 0};
            line.op = {kTokIf, 0, 0, 0, 0};
            break;
        default:
            line.target = kTargetComment;
            line.displayText = ";  generated line " + std::to_string(i);
            break;
        }
        set.Append(line);
    }
    return set;
}

template <class F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct PerLine {
    double validate = 0, saveLoad = 0, encode = 0, decode = 0;
};

// Best of several runs of each step, per line, in microseconds.
PerLine Measure(const Dictionary& dictionary, int lines, int rounds) {
    const EquationSet set = Generate(lines);
    PerLine best{1e9, 1e9, 1e9, 1e9};
    for (int r = 0; r < rounds; ++r) {
        EquationSet work = set;
        const double v = Seconds([&] {
            for (CEquation& line : work.MutableLines()) {
                if (!ValidateLine(line, line.GetExpressionText(), work, dictionary).valid) {
                    std::fprintf(stderr, "generated line does not validate: %s\n", line.displayText.c_str());
                    std::exit(1);
                }
            }
        });
        EquationSet loaded;
        const double sl = Seconds([&] { LoadEquationSetBytes(StoreEquationSetBytes(work), loaded); });
        CompileResult compiled;
        const double e = Seconds([&] { compiled = CompileEquationSet(work, dictionary, false); });
        if (!compiled.ok) {
            std::fprintf(stderr, "compile refused: %s\n", compiled.message.c_str());
            std::exit(1);
        }
        EquationSet read;
        const double d = Seconds([&] {
            const DecodeResult r = DecodeEquationFile(compiled.bytes, dictionary, read);
            if (!r.ok) {
                std::fprintf(stderr, "decode refused: %s\n", r.error.c_str());
                std::exit(1);
            }
        });
        best.validate = std::min(best.validate, v * 1e6 / lines);
        best.saveLoad = std::min(best.saveLoad, sl * 1e6 / lines);
        best.encode = std::min(best.encode, e * 1e6 / lines);
        best.decode = std::min(best.decode, d * 1e6 / lines);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
    CDbSQLite db;
    if (!db.OpenReadOnly(path)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    Dictionary dictionary;
    dictionary.BuildTableMaps(db);

    const PerLine base = Measure(dictionary, 2000, 15);
    const PerLine big = Measure(dictionary, 20000, 9);
    auto row = [](const char* what, double b, double l) {
        std::printf("%-12s %8.3f us/line at 2,000  %8.3f us/line at 20,000  ratio %.2f\n", what, b, l, l / b);
    };
    row("validate", base.validate, big.validate);
    row("save+load", base.saveLoad, big.saveLoad);
    row("encode", base.encode, big.encode);
    row("decode", base.decode, big.decode);

    // Saves flush to disk; on a shared disk that wait is the disk's, not ours,
    // so the files go to memory-backed /dev/shm when there is one.
    const std::filesystem::path scratch = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                                : std::filesystem::temp_directory_path();
    const auto folder = scratch / ("bench-equations-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    double bestMs = 1e9;
    for (int r = 0; r < 20; ++r) {
        EquationSet set = Generate(200);
        const double s = Seconds([&] {
            for (CEquation& line : set.MutableLines()) ValidateLine(line, line.GetExpressionText(), set, dictionary);
            const std::string file = (folder / "bench.tw4equ").string();
            SaveEquationSetFile(file, set, nullptr);
            EquationSet loaded;
            LoadEquationSetFile(file, dictionary, loaded);
            if (WriteControllerFile(loaded, dictionary, folder.string(), {}).empty()) std::exit(1);
            EquationSet read;
            if (!ReadControllerFile(folder.string(), dictionary, read, {})) std::exit(1);
        });
        bestMs = std::min(bestMs, s * 1000);
    }
    std::filesystem::remove_all(folder);
    std::printf("200-line set validated, saved, loaded, compiled and read back in %s: %.2f ms (target under 10 ms)\n",
                scratch.c_str(), bestMs);
    return 0;
}
