#pragma once
// What long display-free operations need of a progress window: a range, a
// position, a text line, Cancel, and a chance to let pending events run.
// The program's back-end is the modeless progress window (frame/ui); tests
// use RecordingProgress; silent or headless callers may use NullProgress.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferrolyn {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetPos(int pos) = 0;
    virtual void OffsetPos(int delta) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void PumpMessages() = 0;
    virtual bool IsCancelled() = 0;
    virtual int GetUpper() const = 0;
    virtual int GetPos() const = 0;
};

// Keeps the numbers, shows nothing, never cancelled unless told.
class RecordingProgress : public IProgress {
public:
    void SetRange(int lower, int upper) override { lower_ = lower; upper_ = upper; }
    void SetPos(int pos) override { pos_ = pos; }
    void OffsetPos(int delta) override { pos_ += delta; }
    void SetStep(int step) override { step_ = step; }
    void StepIt() override { pos_ += step_; ++steps_; if (cancelAfterSteps_ >= 0 && steps_ >= cancelAfterSteps_) cancelled_ = true; }
    void SetText(const std::string& text) override { texts_.push_back(text); }
    void PumpMessages() override { ++pumps_; if (onPump_) onPump_(); }
    bool IsCancelled() override { return cancelled_; }
    int GetUpper() const override { return upper_; }
    int GetPos() const override { return pos_; }

    void Cancel() { cancelled_ = true; }
    void CancelAfterSteps(int steps) { cancelAfterSteps_ = steps; }
    void OnPump(std::function<void()> f) { onPump_ = std::move(f); }
    int Lower() const { return lower_; }
    int Steps() const { return steps_; }
    int Pumps() const { return pumps_; }
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 1, steps_ = 0, pumps_ = 0;
    int cancelAfterSteps_ = -1;
    bool cancelled_ = false;
    std::vector<std::string> texts_;
    std::function<void()> onPump_;
};

using NullProgress = RecordingProgress;

// Hands an operation a window of its own whose record outlives it, so a test
// can read the progress after the operation has deleted its window.
class ForwardingProgress : public IProgress {
public:
    explicit ForwardingProgress(RecordingProgress& target) : target_(target) {}
    void SetRange(int lower, int upper) override { target_.SetRange(lower, upper); }
    void SetPos(int pos) override { target_.SetPos(pos); }
    void OffsetPos(int delta) override { target_.OffsetPos(delta); }
    void SetStep(int step) override { target_.SetStep(step); }
    void StepIt() override { target_.StepIt(); }
    void SetText(const std::string& text) override { target_.SetText(text); }
    void PumpMessages() override { target_.PumpMessages(); }
    bool IsCancelled() override { return target_.IsCancelled(); }
    int GetUpper() const override { return target_.GetUpper(); }
    int GetPos() const override { return target_.GetPos(); }

private:
    RecordingProgress& target_;
};

// Creates the progress window for an operation. The program's factory
// (AppContext::ProgressWindows) makes the real window, which holds the busy
// state for its lifetime; operations receive it from whoever starts them.
using ProgressFactory = std::function<std::unique_ptr<IProgress>(const std::string& caption)>;

// The factory's window, or a RecordingProgress when there is no factory or
// it made none: an operation started without a window still runs.
std::unique_ptr<IProgress> MakeProgress(const ProgressFactory& factory, const std::string& caption);

}  // namespace ferrolyn
