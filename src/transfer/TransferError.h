#pragma once
// How a file transfer with a controller fails: the codes the workers throw
// and the dialog shows, and the user's Cancel, which unwinds a worker from
// wherever it saw it.
#include <string>

namespace ferrolyn {

// The dialog's error codes, thrown by value.
enum fuError : int { fuConnectionFailed = 0, fuTimedOut = 1 };
// The text of an error code; other codes give the dialog's error text,
// which nothing sets.
std::string GetErrorText(int code, const std::string& errorText = {});

// Thrown by a worker that saw the user's Cancel; each worker catches it
// once its files are cleaned up.
struct TransferCancelled {};

}  // namespace ferrolyn
