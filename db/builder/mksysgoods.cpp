// Writes the goods library (an SQLite file) from its SQL script:
//   mksysgoods <script.sql> <output file>
// The file is written beside the output and put in place when complete.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mksysgoods <script.sql> <output file>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream script;
    script << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "mksysgoods: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    const std::string part = out + ".part";
    std::remove(part.c_str());
    sqlite3 *db = nullptr;
    char *error = nullptr;
    if (sqlite3_open(part.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "mksysgoods: %s\n", error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        std::remove(part.c_str());
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(part.c_str(), out.c_str()) != 0) {
        std::perror("mksysgoods");
        return 1;
    }
    return 0;
}
