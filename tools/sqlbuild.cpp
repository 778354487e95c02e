// Builds a database file from SQL scripts: runs them into a temporary file
// beside the output and renames it into place only when every statement
// succeeded, so a failed build never leaves a half-made template behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sqlbuild OUTPUT.dat SCRIPT.sql...\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".building";
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlbuild: cannot create %s\n", tmp.c_str());
        return 1;
    }
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "sqlbuild: cannot read %s\n", argv[i]);
            status = 1;
            break;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        char* err = nullptr;
        if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlbuild: %s: %s\n", argv[i], err ? err : "error");
            sqlite3_free(err);
            status = 1;
        }
    }
    if (sqlite3_close(db) != SQLITE_OK) status = 1;
    if (status == 0 && std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "sqlbuild: cannot rename to %s\n", out.c_str());
        status = 1;
    }
    if (status != 0) std::remove(tmp.c_str());
    return status;
}
