#pragma once
// One private clipboard format that carries a block of bytes, with a cached
// "the clipboard holds it" flag for update handlers: on GTK asking the
// clipboard is a round trip to the X server, too slow for every idle update.
#include <wx/dataobj.h>

#include <chrono>
#include <cstdint>
#include <vector>

class wxEvtHandler;

namespace ferrolyn {

class ClipboardBlock {
public:
    // Registers the format. Instances live as long as the program, since
    // the clipboard answers checks later.
    explicit ClipboardBlock(const char* formatName);
    ClipboardBlock(const ClipboardBlock&) = delete;
    ClipboardBlock& operator=(const ClipboardBlock&) = delete;

    const wxDataFormat& Format() const { return format_; }
    // Replaces the clipboard's contents with the block; false when the
    // clipboard could not be opened or would not take it.
    bool Put(const std::vector<uint8_t>& block);
    // As Put, with a second format's block offered beside it (a richer form
    // the program prefers, while other programs read this one).
    bool PutWith(const std::vector<uint8_t>& block, ClipboardBlock& other, const std::vector<uint8_t>& otherBlock);
    // The block on the clipboard; empty when there is none.
    std::vector<uint8_t> Get();

    // The cached flag; an old one is refreshed by a request that answers later.
    bool Has();
    void RequestCheck();
    // Asks the clipboard now and stores the answer.
    bool CheckNow();

private:
    void Store(bool has);

    wxDataFormat format_;
    wxEvtHandler* watcher_;  // never deleted: an answer may still be on its way
    bool hasData_ = false;
    std::chrono::steady_clock::time_point checked_{};
};

}  // namespace ferrolyn
