// libFuzzer target (clang builds): any bytes through the set-file reader, the
// controller-file decoder, and whatever they accept through the compiler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BuiltTemplate.h"
#include "equations/EquationFile.h"
#include "equations/EquationSet.h"
#include "platform/Archive.h"
#include "shell/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ferrolyn;
    static RecordingMessageBackend messages;
    static ScopedMessageBackend scoped(&messages);
    const Dictionary& dictionary = test::BuiltTemplate::Dict();
    const std::vector<std::uint8_t> bytes(data, data + size);
    EquationSet set;
    try {
        LoadEquationSetBytes(bytes, set);
        CompileEquationSet(set, dictionary);
    } catch (const ArchiveError&) {
    }
    EquationSet decoded;
    if (DecodeEquationFile(bytes, dictionary, decoded).ok) CompileEquationSet(decoded, dictionary);
    messages.Clear();
    return 0;
}
