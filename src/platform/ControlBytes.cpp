#include "platform/ControlBytes.h"

namespace ferrolyn {

bool HasControlByte(std::string_view text) {
    for (unsigned char c : text)
        if (IsControlByte(c)) return true;
    return false;
}

}  // namespace ferrolyn
