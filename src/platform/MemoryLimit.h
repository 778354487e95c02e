#pragma once
// The address space a start needs. Under a tighter limit (ulimit -v) the
// toolkit's libraries fail at unforeseeable places (a font thread that
// cannot be made, a null pointer deep in a library) and the program would
// die of a signal; a start that cannot have what it needs ends at once and
// says so instead.
#include <cstdint>
#include <optional>
#include <string>

namespace ferrolyn {

// What the program with its toolkit maps before it can show a window and
// open a configuration, with room for a document and a transfer.
constexpr uint64_t kMinAddressSpaceBytes = uint64_t{512} << 20;

// The process's soft limit on its address space; nothing when unlimited.
std::optional<uint64_t> AddressSpaceLimit();

// The reason a start with `limit` bytes of address space (nothing:
// unlimited) cannot go on; empty when the limit is enough.
std::string AddressSpaceShortfall(std::optional<uint64_t> limit);

}  // namespace ferrolyn
