/*
 * Builds the message shown for the stream's last failure from a context and the status's text.
 */
#include "link/ComStream.h"

#include <string>

#include "link/ReplyText.h"

namespace ferrolyn {

std::string ComStream::ErrorText(std::string_view context) const {
    std::string text;
    // An empty context names the port instead.
    if (context.empty())
        text = "Communications error on port " + std::to_string(portNumber_);
    else
        text = std::string(context);
    text += " - ";
    text += GetCommErrorText(status_);
    return text;
}

}  // namespace ferrolyn
