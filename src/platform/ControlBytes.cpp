#include "platform/ControlBytes.h"

namespace ferrolyn {

bool HasControlByte(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace ferrolyn
