// kyar-pack: writes a KYAR archive from host files. A build and test tool, not part of the player.
//
//   kyar-pack -o ARCHIVE [--root DIR] [--plain] [--gzip] FILE...
//
// Each FILE becomes one entry, named by its path relative to DIR (with '/' separators), or by the
// path as given when there is no --root. Media that is already compressed or must stay seekable
// (.ogg, .ogv, .png, .jpg, .jpeg, in any letter case) is stored as is; everything else is
// compressed with zlib (--gzip: as gzip streams). The directory is packed unless --plain asks for
// a plain one. The archive is written to a temporary file and renamed, so a failed run leaves no
// partial archive behind.

#include "base/archive_format/archive_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string output;
    std::string root;
    bool plain = false;
    bool gzip = false;
    std::vector<std::string> files;
};

void printUsage(std::ostream& out) {
    out << "usage: kyar-pack -o ARCHIVE [--root DIR] [--plain] [--gzip] FILE...\n"
           "  -o ARCHIVE  the archive to write\n"
           "  --root DIR  name entries by their paths relative to DIR\n"
           "  --plain     write a plain directory instead of a packed one\n"
           "  --gzip      compress entries as gzip streams instead of zlib streams\n";
}

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw UsageError(argument + " needs a value");
            }
            return argv[++i];
        };
        if (argument == "-o") {
            options.output = value();
        } else if (argument == "--root") {
            options.root = value();
        } else if (argument == "--plain") {
            options.plain = true;
        } else if (argument == "--gzip") {
            options.gzip = true;
        } else if (argument == "-h" || argument == "--help") {
            printUsage(std::cout);
            std::exit(0);
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option " + argument);
        } else {
            options.files.push_back(argument);
        }
    }
    if (options.output.empty()) {
        throw UsageError("no output archive given (-o)");
    }
    return options;
}

bool isStoredMedia(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::set<std::string> stored = {".ogg", ".ogv", ".png", ".jpg", ".jpeg"};
    return stored.count(extension) != 0;
}

std::string entryName(const std::string& file, const std::string& root) {
    if (root.empty()) {
        return fs::path(file).generic_string();
    }
    const fs::path relative = fs::absolute(file).lexically_normal().lexically_relative(
        fs::absolute(root).lexically_normal());
    const std::string name = relative.generic_string();
    if (name.empty() || name == "." || name.rfind("..", 0) == 0) {
        throw std::runtime_error(file + " is not inside " + root);
    }
    return name;
}

std::vector<char> readHostFile(const std::string& file) {
    if (!fs::is_regular_file(file)) {
        throw std::runtime_error("cannot read " + file + ": not a regular file");
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(file)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.peek() != std::ifstream::traits_type::eof()) {
        throw std::runtime_error("cannot read " + file + " (did it change while it was read?)");
    }
    return bytes;
}

void writeArchive(const Options& options) {
    Kyar::ArchiveWriter writer;
    std::set<std::string> names;
    const auto compressed = options.gzip ? Kyar::EntryEncoding::Gzip : Kyar::EntryEncoding::Zlib;
    for (const std::string& file : options.files) {
        std::string name = entryName(file, options.root);
        if (!names.insert(name).second) {
            throw std::runtime_error("two files give the entry name " + name);
        }
        const std::vector<char> bytes = readHostFile(file);
        writer.add(std::move(name), bytes.data(), bytes.size(),
                   isStoredMedia(file) ? Kyar::EntryEncoding::Stored : compressed);
    }
    const std::vector<char> archive =
        writer.build(options.plain ? Kyar::DirectoryLayout::Plain : Kyar::DirectoryLayout::Packed);

    const std::string temporary = options.output + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    std::error_code error;
    fs::rename(temporary, options.output, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot rename " + temporary + " to " + options.output + ": " +
                                 error.message());
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        writeArchive(parseOptions(argc, argv));
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "kyar-pack: " << error.what() << "\n";
        printUsage(std::cerr);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "kyar-pack: " << error.what() << "\n";
        return 1;
    }
}
