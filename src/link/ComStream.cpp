#include "link/ComStream.h"

#include <string>

#include "link/ReplyText.h"

namespace ferrolyn {

int ComStream::ReportError(std::string_view context, unsigned boxType) const {
    std::string text;
    if (context.empty())
        text = "Communications error on port " + std::to_string(portNumber_);
    else
        text = std::string(context);
    text += " - ";
    text += GetCommErrorText(status_);
    return ShowMessage(text, boxType, 0);
}

}  // namespace ferrolyn
