/*
 * Reads the soft RLIMIT_AS limit and turns one below kMinAddressSpaceBytes into a message giving
 * both sizes in whole megabytes (bytes shifted right by 20).
 */
#include "platform/MemoryLimit.h"

#include <sys/resource.h>

namespace ferrolyn {

std::optional<uint64_t> AddressSpaceLimit() {
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<uint64_t>(limit.rlim_cur);
}

std::string AddressSpaceShortfall(std::optional<uint64_t> limit) {
    // No limit, or one of at least 512 MB, means no shortfall.
    if (!limit || *limit >= kMinAddressSpaceBytes) return {};
    return "Ferrolyn cannot start in the memory it is given: its address space is limited to " +
           std::to_string(*limit >> 20) + " MB (ulimit -v), and it needs " +
           std::to_string(kMinAddressSpaceBytes >> 20) + " MB.";
}

}  // namespace ferrolyn
