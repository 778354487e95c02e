#pragma once
// Temporary folders for one test: a home whose profile and data folders
// (HOME, XDG_*) point inside it, with a working folder made current; and a
// stand-in for the terminal class folder that serial ports are found in.
// Everything is removed when the object goes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ferrolyn::test {

inline std::string MakeTempFolder(const std::string& tag) {
    std::string tmpl = "/tmp/ferrolyn-" + tag + "-XXXXXX";
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// A temporary folder of its own for one test, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ferrolyn-doc-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data()) ? name.data() : "";
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Sandbox {
    std::string root;

    explicit Sandbox(const std::string& tag) : root(MakeTempFolder(tag)) {
        std::filesystem::create_directories(root + "/work");
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        // A program started by a test serves files handed over only here.
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        // The system folder stays last: GTK finds the MIME database there.
        ::setenv("XDG_DATA_DIRS", (root + "/none:/usr/share").c_str(), 1);
        std::filesystem::current_path(root + "/work");
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(root, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The templates the build made, copied into the working folder.
    void CopyTemplates() const {
        for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat"})
            std::filesystem::copy_file(std::string(FERROLYN_BINARY_DIR) + "/" + name, root + "/work/" + name);
        // The help pages lie beside the templates.
        std::error_code ec;
        std::filesystem::copy(std::string(FERROLYN_BINARY_DIR) + "/hlp", root + "/work/hlp", ec);
    }
};

struct TtyFolder {
    std::string root;

    explicit TtyFolder(const std::string& tag = "tty") : root(MakeTempFolder(tag)) {}
    ~TtyFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TtyFolder(const TtyFolder&) = delete;
    TtyFolder& operator=(const TtyFolder&) = delete;

    // ttyS<index> with a device link and a UART type (0: none).
    void AddSerial(int index, int type) const {
        const std::filesystem::path dir = std::filesystem::path(root) / ("ttyS" + std::to_string(index));
        std::filesystem::create_directories(dir / "device");
        std::ofstream(dir / "type") << type << "\n";
    }
};

}  // namespace ferrolyn::test
