/*
 * Maps the two connection error codes to fixed messages; any other code returns the caller's text
 * unchanged.
 */
#include "transfer/TransferError.h"

namespace ferrolyn {

std::string GetErrorText(int code, const std::string& errorText) {
    if (code == fuConnectionFailed)
        return "File transfer connection failed, please check your settings and try again.";
    if (code == fuTimedOut) return "File transfer connection timed out, please try again.";
    return errorText;
}

}  // namespace ferrolyn
