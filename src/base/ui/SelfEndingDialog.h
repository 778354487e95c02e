#pragma once
// A modal window that asks nothing: it does its own work while it is up and
// ends itself (the online check). Where no window may be shown, the work
// is done without it.
namespace ferrolyn {

class SelfEndingDialog {
public:
    virtual ~SelfEndingDialog() = default;
    // Does what the window does while shown, without showing it, and
    // returns what its modal run would have returned.
    virtual int RunUnshown() = 0;
};

}  // namespace ferrolyn
