#pragma once
// Messages as wx message dialogs, with the Windows button sets and answers.
#include "base/Messages.h"

namespace ferrolyn {

class WxMessageBackend : public MessageBackend {
public:
    int Show(const MessageRequest& request) override;
};

}  // namespace ferrolyn
