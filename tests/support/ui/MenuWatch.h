#pragma once
// Watches the popup menus the program opens while it lives: each menu's
// items are noted once it is on the screen, and it is closed again as
// Escape would close it. Assertions the toolkit raises meanwhile (a menu
// item it refuses) are noted instead of opening their box.
#include <functional>
#include <string>
#include <vector>

class MenuWatch {
public:
    struct Item {
        int id;
        std::string label;
        bool enabled;
    };
    using Menu = std::vector<Item>;

    MenuWatch();
    ~MenuWatch();
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    // The menus that came on the screen, in order.
    const std::vector<Menu>& Opened() const;
    // "file:line: condition message" of every assertion.
    const std::vector<std::string>& Asserts() const;
    // Called with a menu's number while it is on the screen, just before
    // it is closed (to take its picture, say).
    void WhileOpen(std::function<void(size_t menu)> act);
};
