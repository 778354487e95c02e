#pragma once
// The main window's ribbon: its pages, their panels and the commands each
// panel shows, in order. Captions, icons and help texts come from the
// command table (resources/Commands.h).
#include <span>

namespace ferrolyn {

enum class RibbonButtonKind { Normal, Dropdown, Hybrid };

struct RibbonButtonSpec {
    int id;
    bool large;
    RibbonButtonKind kind = RibbonButtonKind::Normal;
};

struct RibbonPanelSpec {
    const char* label;
    int iconCommand;  // the picture of the panel when it shrinks to one button
    std::span<const RibbonButtonSpec> buttons;
};

struct RibbonPageSpec {
    const char* label;
    std::span<const RibbonPanelSpec> panels;
};

// The pages by index (resources/CommandIds.h, RibbonPage).
std::span<const RibbonPageSpec> RibbonPages();

}  // namespace ferrolyn
