// The program as a user installs it: `cmake --install` into a prefix, the
// Debian package that cpack makes, the desktop entry and MIME types as the
// desktop's own tools check them, and a first start from the installed
// prefix, by a user with an empty home and no XDG variables, that seeds its
// data folder and loads and saves a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = FERROLYN_BINARY_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// What the distribution's hardening leaves in a program, as readelf shows
// it; empty when all of it is there.
std::string MissingHardening(const fs::path& program) {
    const std::string quoted = "'" + program.string() + "'";
    const std::string header = Output("readelf -hW " + quoted);
    const std::string dynamic = Output("readelf -dW " + quoted);
    const std::string segments = Output("readelf -lW " + quoted);
    const std::string symbols = Output("readelf --dyn-syms -W " + quoted);
    std::string missing;
    if (!Has(header, "DYN (Position-Independent Executable")) missing += " PIE";
    if (!Has(dynamic, "BIND_NOW")) missing += " BIND_NOW";
    if (!Has(segments, "GNU_RELRO")) missing += " RELRO";
    if (!Has(symbols, "__stack_chk_fail")) missing += " stack-protector";
    // Fortified string, memory and formatting calls.
    if (!std::regex_search(symbols, std::regex("__(memcpy|memmove|memset|strcpy|strncpy|snprintf|vsnprintf|"
                                               "sprintf|fprintf|printf|read|strcat)_chk")))
        missing += " _FORTIFY_SOURCE";
    return missing;
}

}  // namespace

TEST(Install, TheProgramIsBuiltWithTheDistributionsHardening) {
    ASSERT_EQ(std::system("command -v readelf >/dev/null"), 0);
    EXPECT_EQ(MissingHardening(kBuild + "/ferrolyn"), "");
}

TEST(Install, PrefixAndPackageHoldTheDesktopProgram) {
    if (!e2e::NamespaceAllowed()) GTEST_SKIP() << "no network namespace (needs root)";
    for (const char* tool : {"cpack", "dpkg-deb", "desktop-file-validate", "xmllint", "update-mime-database",
                             "update-desktop-database", "gio", "lintian"})
        ASSERT_EQ(std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()), 0) << tool;
    e2e::Sandbox box;
    const fs::path root = box.root;
    // A prefix with a blank and a percent sign, which the menu entry must
    // quote and escape.
    const fs::path prefix = root / "pre fix%";
    fs::create_directories(root / "empty-work");
    fs::create_directories(root / "home");
    // A configuration whose controller is a loopback address where nothing
    // listens: the automatic connect at the open dials nothing outside.
    fs::copy_file(kBuild + "/DefaultTW4.dat", root / "empty-work" / "site.TW4");
    box.Query("../empty-work/site.TW4", "UPDATE doc_config SET value='2130706493' WHERE key='IPAddress'");

    // What the build tree holds before: an install (as root, with sudo)
    // adds nothing to it that its owner could not remove.
    const auto treeEntries = [] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(kBuild + "/desktop", ec)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> treeBefore = treeEntries();

    std::ofstream script(root / "install.sh");
    script << "set -u\n"
              "ip link set lo up || exit 90\n"
              "R='" << root.string() << "'\n"
              "P='" << prefix.string() << "'\n"
              "cmake --install '" << kBuild << "' --prefix \"$P\" > \"$R/install.log\" 2>&1 || exit 10\n"
              "cd \"$R\" && cpack --config '" << kBuild << "/CPackConfig.cmake' -G DEB -B \"$R/pkg\" > \"$R/cpack.log\" 2>&1 || exit 11\n"
              "deb=$(ls \"$R\"/pkg/*.deb | head -1)\n"
              "dpkg-deb -c \"$deb\" > \"$R/contents.txt\" || exit 12\n"
              "dpkg-deb -f \"$deb\" Depends > \"$R/depends.txt\" || exit 13\n"
              "dpkg-deb -f \"$deb\" Maintainer > \"$R/maintainer.txt\" || exit 14\n"
              "dpkg-deb -x \"$deb\" \"$R/unpacked\" || exit 15\n"
              // Its own temporary folder, which goes with the sandbox:
              // lintian leaves files in it.
              "mkdir -p \"$R/lintian-tmp\"\n"
              "TMPDIR=\"$R/lintian-tmp\" lintian --fail-on error,warning \"$deb\" > \"$R/lintian.txt\" 2>&1;"
              " echo $? > \"$R/lintian.rc\"\n"
              "desktop-file-validate \"$P/share/applications/ferrolyn.desktop\" > \"$R/validate.txt\" 2>&1; echo $? > \"$R/validate.rc\"\n"
              "xmllint --noout \"$P/share/mime/packages/ferrolyn.xml\" > \"$R/xmllint.txt\" 2>&1; echo $? > \"$R/xmllint.rc\"\n"
              // The type the desktop gives a file of any letter case, from
              // the prefix's own MIME database.
              "cp \"$R/empty-work/site.TW4\" \"$R/Mixed.Tw4\"\n"
              "XDG_DATA_HOME=\"$P/share\" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type \"$R/Mixed.Tw4\""
              " > \"$R/type.txt\" 2>&1\n"
              // The installed program, started where no template lies, by a
              // user whose home is empty and who sets no XDG folders.
              "cd \"$R/empty-work\"\n"
              "unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DATA_DIRS\n"
              "export HOME=\"$R/home\" XDG_RUNTIME_DIR=\"$R\"\n"
              "timeout 120 xvfb-run -a -f \"$R/Xauthority\" \"$P/bin/ferrolyn\" -silent -load site.TW4"
              " -save \"$R/saved.TW4\" -close > \"$R/stdout.txt\" 2> \"$R/stderr.txt\"\n"
              "echo $? > \"$R/rc\"\n"
              "exit 0\n";
    script.close();
    const int status = std::system(("unshare -n sh '" + (root / "install.sh").string() + "'").c_str());
    ASSERT_EQ(status, 0) << e2e::ReadFile(root / "install.log") << e2e::ReadFile(root / "cpack.log");

    // What the install puts in place.
    const std::string version = "share/Pellmor/Ferrolyn/1.11/";
    for (const std::string& file :
         {std::string("bin/ferrolyn"), version + "DefaultTW4.dat", version + "Default_DriverDB.dat",
          version + "hlp/index.htm", std::string("share/applications/ferrolyn.desktop"),
          std::string("share/mime/packages/ferrolyn.xml"), std::string("share/icons/hicolor/scalable/apps/ferrolyn.svg"),
          std::string("share/icons/hicolor/48x48/apps/ferrolyn.png"), std::string("share/man/man1/ferrolyn.1.gz"),
          std::string("share/icons/hicolor/256x256/apps/ferrolyn.png")})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    // The package: the same files under /usr, and what it needs declared.
    const std::string contents = e2e::ReadFile(root / "contents.txt");
    for (const char* file : {"./usr/bin/ferrolyn", "./usr/share/Pellmor/Ferrolyn/1.11/DefaultTW4.dat",
                             "./usr/share/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat",
                             "./usr/share/applications/ferrolyn.desktop", "./usr/share/mime/packages/ferrolyn.xml",
                             "./usr/share/icons/hicolor/48x48/apps/ferrolyn.png",
                             "./usr/share/icons/hicolor/scalable/apps/ferrolyn.svg",
                             "./usr/share/man/man1/ferrolyn.1.gz"})
        EXPECT_TRUE(Has(contents, file)) << file << "\n" << contents;
    EXPECT_FALSE(Has(contents, "tarnsim")) << "test equipment is not shipped";
    const std::string depends = e2e::ReadFile(root / "depends.txt");
    for (const char* need : {"libwxgtk3.2", "libsqlite3", "hicolor-icon-theme", "adwaita-icon-theme", "shared-mime-info"})
        EXPECT_TRUE(Has(depends, need)) << need << " in " << depends;

    // The desktop's own checks of the entry and the MIME types.
    EXPECT_EQ(e2e::ReadFile(root / "validate.rc"), "0\n") << e2e::ReadFile(root / "validate.txt");
    EXPECT_EQ(e2e::ReadFile(root / "xmllint.rc"), "0\n") << e2e::ReadFile(root / "xmllint.txt");
    // The entry starts this install's program, whatever PATH holds: its
    // path one quoted argument, its percent sign not taken for a field.
    const std::string entry = e2e::ReadFile(prefix / "share/applications/ferrolyn.desktop");
    EXPECT_TRUE(Has(entry, "\nExec=\"" + root.string() + "/pre fix%%/bin/ferrolyn\" -load %f\n")) << entry;
    EXPECT_EQ(treeEntries(), treeBefore) << "the install left a folder in the build tree";
    EXPECT_TRUE(Has(entry, "application/x-ferrolyn-config;"));
    // The install registered the types in the prefix's databases, every
    // extension in any letter case.
    EXPECT_TRUE(fs::exists(prefix / "share/mime/mime.cache"));
    const std::string globs = e2e::ReadFile(prefix / "share/mime/globs2");
    for (const char* ext : {"tw4", "tw4rep", "rpx", "tw4equ", "eqx", "tw4lang", "lgx", "tw4ddb", "3db", "k3x"}) {
        EXPECT_TRUE(Has(globs, std::string(":*.") + ext + "\n")) << ext << "\n" << globs;
        EXPECT_FALSE(Has(globs, std::string(":*.") + ext + ":cs")) << ext;
    }
    EXPECT_TRUE(Has(e2e::ReadFile(prefix / "share/mime/magic"), "SQLite format 3"));
    EXPECT_TRUE(Has(e2e::ReadFile(root / "type.txt"), "standard::content-type: application/x-ferrolyn-config\n"))
        << e2e::ReadFile(root / "type.txt");
    EXPECT_TRUE(Has(e2e::ReadFile(prefix / "share/applications/mimeinfo.cache"),
                    "application/x-ferrolyn-config=ferrolyn.desktop;"));

    // The package as a Debian user expects it: its program by its place,
    // the databases left to the package manager's triggers, its copyright
    // and changelog, a maintainer who can be written to, no lintian error,
    // and the hardening kept through the stripping.
    EXPECT_TRUE(Has(e2e::ReadFile(root / "unpacked/usr/share/applications/ferrolyn.desktop"),
                    "\nExec=/usr/bin/ferrolyn -load %f\n"));
    for (const char* cache : {"mime.cache", "mimeinfo.cache", "globs2"}) EXPECT_FALSE(Has(contents, cache)) << cache;
    for (const char* file : {"./usr/share/doc/ferrolyn/copyright", "./usr/share/doc/ferrolyn/changelog.gz"})
        EXPECT_TRUE(Has(contents, file)) << file;
    EXPECT_EQ(e2e::ReadFile(root / "maintainer.txt"), "Ferrolyn developers <ferrolyn-dev@pellmor.com>\n");
    EXPECT_EQ(e2e::ReadFile(root / "lintian.rc"), "0\n") << e2e::ReadFile(root / "lintian.txt");
    EXPECT_FALSE(Has(e2e::ReadFile(root / "lintian.txt"), "E: ")) << e2e::ReadFile(root / "lintian.txt");
    EXPECT_FALSE(Has(e2e::ReadFile(root / "lintian.txt"), "W: ")) << e2e::ReadFile(root / "lintian.txt");
    EXPECT_EQ(MissingHardening(root / "unpacked/usr/bin/ferrolyn"), "");

    // The installed program seeded its data folder from the prefix and saved.
    EXPECT_EQ(e2e::ReadFile(root / "rc"), "0\n") << e2e::ReadFile(root / "stdout.txt");
    const fs::path seeded = root / "home/.local/share/Pellmor/Ferrolyn/1.11";
    EXPECT_TRUE(fs::exists(seeded / "DefaultTW4.dat"));
    EXPECT_TRUE(fs::exists(seeded / "Default_DriverDB.dat"));
    ASSERT_TRUE(fs::exists(root / "saved.TW4"));
    EXPECT_EQ(e2e::ReadFile(root / "saved.TW4").substr(0, 15), "SQLite format 3");
    EXPECT_EQ(box.Query("../saved.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), "2130706493");
    EXPECT_EQ(e2e::ReadFile(root / "stderr.txt"), "");
}

// A packager builds the program alone: without the tests (and the simulated
// controller they bring) the tree configures, and its program and manual
// page are there to build.
TEST(Install, TheProgramBuildsWithoutTheTests) {
    e2e::Sandbox box;
    const std::string tree = (box.root / "tree").string();
    const std::string configure = "cmake -S '" FERROLYN_SOURCE_DIR "' -B '" + tree +
                                  "' -G Ninja -DFERROLYN_BUILD_TESTS=OFF > '" + tree + ".log' 2>&1";
    ASSERT_EQ(std::system(configure.c_str()), 0) << e2e::ReadFile(tree + ".log");
    const std::string plan = Output("ninja -C '" + tree + "' -n ferrolyn manpage 2>&1; echo rc=$?");
    EXPECT_TRUE(Has(plan, "rc=0")) << plan;
    EXPECT_FALSE(fs::exists(tree + "/tests")) << "the tests were configured";
}
