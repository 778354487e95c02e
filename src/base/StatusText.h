#pragma once
// The status bar's texts for display-free code: index 0 the information
// text ("Ferrolyn Ready" when empty), 1 the link-state pane, 2 the link pane.
// The main frame installs the sink; without one the texts go nowhere.
#include <functional>
#include <string>

namespace ferrolyn {

using StatusTextSink = std::function<void(const std::string& text, int index)>;

void SetStatusTextSink(StatusTextSink sink);
void SetStatusText(const std::string& text, int index = 0);

}  // namespace ferrolyn
