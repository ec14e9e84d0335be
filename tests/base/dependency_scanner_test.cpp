/*
 * Checks which file names two scanners collect: scanSourceDependencies for shader text with
 * include directives, and scanProgramDependencies for a short description whose entries name such
 * shader files. A table row holds a whole set of files in memory; the parameterized tests build a
 * MemoryFileSystem from it, run the scanner on an empty set of names and compare the complete
 * result, so a surplus name fails just as a missing one does. The tests outside the tables check
 * the order of reading and the depth limit that ends long or endless include chains.
 */
#include "base/dependency_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dependency_scanner_test {

namespace {

// Files held in memory by exact name; records every name it was asked to open.
class MemoryFileSystem : public Kyen::FileSystem {
public:
    explicit MemoryFileSystem(std::map<std::string, std::string> files)
        : files_(std::move(files)) {}

    // The name is logged before the lookup, so failed opens are recorded too. For an absent file
    // the result is null and sizeOut keeps its old value.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        opened.push_back(name);
        auto file = files_.find(name);
        if (file == files_.end()) {
            return nullptr;
        }
        if (sizeOut) {
            *sizeOut = file->second.size();
        }
        return std::make_unique<std::istringstream>(file->second);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    // Present files share the stamp 1; 0 stands for an absent file.
    std::int64_t modifiedTime(const char* name) override { return files_.count(name) ? 1 : 0; }

    // Kept in call order with repeats, so that a test can check both the sequence of reads and
    // that no file is read twice.
    std::vector<std::string> opened;

private:
    std::map<std::string, std::string> files_;
};

using Names = std::set<std::string>;

// One row for either suite. The text in what also becomes part of the test's name, so within a
// table it must stay unique after caseName has replaced its punctuation and blanks.
struct ScanCase {
    const char* what;
    std::map<std::string, std::string> files;
    std::string path;
    // The full result, including the start path in its normal form; empty when the start file
    // cannot be opened.
    Names expected;
};

// GoogleTest finds this overload by argument type and prints the row's label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ScanCase& scanCase, std::ostream* out) {
    *out << scanCase.what;
}

// GoogleTest accepts only letters, digits and underscores here, so "self include" becomes
// "self_include". The cast to unsigned char matters because isalnum is undefined for negative char
// values.
std::string caseName(const testing::TestParamInfo<ScanCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

class SourceScan : public testing::TestWithParam<ScanCase> {};

TEST_P(SourceScan, AddsTheSourceAndWhatItIncludes) {
    MemoryFileSystem fs(GetParam().files);
    Names names;
    scanSourceDependencies(names, GetParam().path, fs);
    EXPECT_EQ(names, GetParam().expected);
}

// Names resolve against the including file's directory and are then reduced as text:
// "../common.glsl" in shader/a.glsl gives common.glsl. Rows often hold files that must not be
// found, so that a wrong lookup shows: lib/x.glsl exists beside shader/lib/x.glsl to catch a
// search from the root. A closing quote or bracket need not match the opening one. The NUL row
// passes the length 19 because building the string from the bare literal would stop at the NUL.
const ScanCase kSourceCases[] = {
    {"self include", {{"a.glsl", "#include \"a.glsl\"\n"}}, "a.glsl", {"a.glsl"}},
    {"mutual include",
     {{"a.glsl", "#include \"b.glsl\"\n"}, {"b.glsl", "#include \"a.glsl\"\n"}},
     "a.glsl",
     {"a.glsl", "b.glsl"}},
    {"dot self include",
     {{"dir/self.glsl", "#include \"./self.glsl\"\n"}},
     "dir/self.glsl",
     {"dir/self.glsl"}},
    {"start path recorded in normal form",
     {{"dir/self.glsl", "#include \"self.glsl\"\n"}},
     "dir/./self.glsl",
     {"dir/self.glsl"}},
    {"parent directory include",
     {{"shader/a.glsl", "#include \"../common.glsl\""}, {"common.glsl", ""}},
     "shader/a.glsl",
     {"shader/a.glsl", "common.glsl"}},
    {"blanks around the word",
     {{"a.glsl", "# \t include \t <b.glsl>"}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl", "b.glsl"}},
    {"line end after the hash",
     {{"a.glsl", "#\ninclude \"b.glsl\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
    {"CR LF after the hash",
     {{"a.glsl", "#\r\ninclude \"b.glsl\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
    {"line end before the delimiter",
     {{"a.glsl", "#include\n\"b.glsl\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
    {"word case matters",
     {{"a.glsl", "#Include \"b.glsl\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
    {"angle brackets are relative to the including file",
     {{"shader/a.glsl", "#include <lib/x.glsl>\n"}, {"shader/lib/x.glsl", ""}, {"lib/x.glsl", ""}},
     "shader/a.glsl",
     {"shader/a.glsl", "shader/lib/x.glsl"}},
    {"absolute name replaces the directory",
     {{"shader/a.glsl", "#include \"/abs/x.glsl\""}, {"/abs/x.glsl", ""}},
     "shader/a.glsl",
     {"shader/a.glsl", "/abs/x.glsl"}},
    {"mismatched delimiters",
     {{"a.glsl", "#include <b.glsl\"\n#include \"c.glsl>\n"}, {"b.glsl", ""}, {"c.glsl", ""}},
     "a.glsl",
     {"a.glsl", "b.glsl", "c.glsl"}},
    {"unterminated directive names the rest of the text",
     {{"a.glsl", "#include \"b.glsl\nvoid main() {}\n"}, {"b.glsl\nvoid main() {}\n", ""}},
     "a.glsl",
     {"a.glsl", "b.glsl\nvoid main() {}\n"}},
    {"directives next to each other, in comments and after a hash",
     {{"a.glsl", "#include \"b.glsl\"#include \"c.glsl\" // #include <d.glsl>\n##include <e.glsl>"},
      {"b.glsl", ""},
      {"c.glsl", ""},
      {"d.glsl", ""},
      {"e.glsl", ""}},
     "a.glsl",
     {"a.glsl", "b.glsl", "c.glsl", "d.glsl", "e.glsl"}},
    {"scanning resumes after the matched name",
     {{"a.glsl", "#include \"#include <b.glsl>\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
    {"missing include is not added nor followed",
     {{"a.glsl", "#include \"missing.glsl\"\n#include \"b.glsl\""}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl", "b.glsl"}},
    {"missing start file", {{"b.glsl", ""}}, "missing.glsl", {}},
    {"empty path", {{"", "#include \"b.glsl\""}, {"b.glsl", ""}}, "", {}},
    {"name with a NUL byte names no file",
     {{"a.glsl", std::string("#include \"b.glsl\0x\"", 19)}, {"b.glsl", ""}},
     "a.glsl",
     {"a.glsl"}},
};

// The row's label ends the test's full name, as in
// Cases/SourceScan.AddsTheSourceAndWhatItIncludes/self_include, which can be used to run a single
// row.
INSTANTIATE_TEST_SUITE_P(Cases, SourceScan, testing::ValuesIn(kSourceCases), caseName);

TEST(SourceScanLimits, EachFileIsReadOnce) {
    MemoryFileSystem fs({{"a.glsl", "#include \"b.glsl\"\n#include \"c.glsl\""},
                         {"b.glsl", "#include \"d.glsl\""},
                         {"c.glsl", "#include \"./d.glsl\""},
                         {"d.glsl", "#include \"a.glsl\""}});
    Names names;
    scanSourceDependencies(names, "a.glsl", fs);
    EXPECT_EQ(names, (Names{"a.glsl", "b.glsl", "c.glsl", "d.glsl"}));
    // The order is depth first: a opens b, b opens d, and d's include of a is already known. Then
    // a opens c, whose "./d.glsl" reduces to the d.glsl read before. Five includes thus lead to
    // four opens.
    EXPECT_EQ(fs.opened, (std::vector<std::string>{"a.glsl", "b.glsl", "d.glsl", "c.glsl"}));
}

TEST(SourceScanLimits, ChainDeeperThanTheLimitEnds) {
    std::map<std::string, std::string> files;
    constexpr int kChain = 200;
    // f0 includes f1 and so on up to f199, so the files would allow a far deeper scan than the
    // limit does.
    for (int i = 0; i < kChain; ++i) {
        files["f" + std::to_string(i)] = "#include \"f" + std::to_string(i + 1) + "\"";
    }
    MemoryFileSystem fs(files);
    Names names;
    scanSourceDependencies(names, "f0", fs);
    // The start file and 64 nested includes.
    EXPECT_EQ(names.size(), 65u);
    // f64 is the deepest name added. f65 exists as well, so only the limit can keep it out.
    EXPECT_EQ(names.count("f64"), 1u);
    EXPECT_EQ(names.count("f65"), 0u);
}

// A directory that leads back to itself (a link "d" -> "."): every spelling d/d/.../self.glsl
// opens, and no lexical rule can tell them apart.
class SelfLinkFileSystem : public MemoryFileSystem {
public:
    // The base gets no files because the openRead below answers without looking at them.
    SelfLinkFileSystem() : MemoryFileSystem({}) {}
    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        // Each level yields a new, longer name: self.glsl, d/self.glsl, d/d/self.glsl. A check for
        // names already seen therefore cannot end the scan.
        const std::string text = "#include \"d/self.glsl\"";
        if (sizeOut) {
            *sizeOut = text.size();
        }
        return std::make_unique<std::istringstream>(text);
    }
};

TEST(SourceScanLimits, SelfLinkedDirectoryEndsAtTheDepthLimit) {
    SelfLinkFileSystem fs;
    Names names;
    scanSourceDependencies(names, "self.glsl", fs);
    EXPECT_EQ(names.size(), 65u);
}

// A fixture of its own lets the same row type drive the other scanner, since GoogleTest ties tests
// and their tables to the fixture class.
class ProgramScan : public testing::TestWithParam<ScanCase> {};

TEST_P(ProgramScan, AddsTheDescriptionAndItsSources) {
    MemoryFileSystem fs(GetParam().files);
    Names names;
    scanProgramDependencies(names, GetParam().path, fs);
    EXPECT_EQ(names, GetParam().expected);
}

// Only a.glsl includes something, so c.glsl in an expected set shows that a source named by the
// description was itself scanned. This map must stay above kProgramCases, whose initialization
// reads it through withSources.
const std::map<std::string, std::string> kSources = {
    {"a.glsl", "#include \"c.glsl\"\n"}, {"b.glsl", ""}, {"c.glsl", ""}};

// Adds the shared sources to a row's own files. insert leaves existing keys alone, so a file given
// by the row wins over a shared one of the same name.
std::map<std::string, std::string> withSources(std::map<std::string, std::string> files) {
    files.insert(kSources.begin(), kSources.end());
    return files;
}

const ScanCase kProgramCases[] = {
    {"entries and a comment",
     withSources({{"p.mf", "v \"a.glsl\"\n# the fragment stage\nf \"b.glsl\"\n"}}),
     "p.mf",
     {"p.mf", "a.glsl", "b.glsl", "c.glsl"}},
    {"stray word stops the entries",
     withSources({{"p.mf", "v \"a.glsl\"\n# the fragment stage\nstray f \"b.glsl\"\n"}}),
     "p.mf",
     {"p.mf", "a.glsl", "c.glsl"}},
    {"upper case letters, spaced and CR LF",
     withSources({{"p.mf", "\r\n  V\t\"a.glsl\"\r\n#comment\r\nF\n\"b.glsl\"  "}}),
     "p.mf",
     {"p.mf", "a.glsl", "b.glsl", "c.glsl"}},
    {"comment ended by CR and comment at the end",
     withSources({{"p.mf", "# one\rv \"b.glsl\" # two"}}),
     "p.mf",
     {"p.mf", "b.glsl"}},
    {"entries need no separator",
     withSources({{"p.mf", "v\"a.glsl\"f\"b.glsl\""}}),
     "p.mf",
     {"p.mf", "a.glsl", "b.glsl", "c.glsl"}},
    {"unclosed name is no entry",
     withSources({{"p.mf", "v \"b.glsl\"\nf \"a.glsl"}}),
     "p.mf",
     {"p.mf", "b.glsl"}},
    {"letter without a name stops",
     withSources({{"p.mf", "v \"b.glsl\" f x \"a.glsl\""}}),
     "p.mf",
     {"p.mf", "b.glsl"}},
    {"names are relative to the description",
     {{"shader/p.mf", "v \"a.glsl\"\nf \"../b.glsl\""},
      {"shader/a.glsl", ""},
      {"b.glsl", ""},
      {"a.glsl", ""}},
     "shader/p.mf",
     {"shader/p.mf", "shader/a.glsl", "b.glsl"}},
    {"missing source is not added",
     withSources({{"p.mf", "v \"missing.glsl\" f \"b.glsl\""}}),
     "p.mf",
     {"p.mf", "b.glsl"}},
    {"missing description", kSources, "p.mf", {}},
    {"description naming itself",
     withSources({{"p.mf", "v \"p.mf\" f \"b.glsl\""}}),
     "p.mf",
     {"p.mf", "b.glsl"}},
    {"empty path", withSources({{"", "v \"a.glsl\""}}), "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramScan, testing::ValuesIn(kProgramCases), caseName);

} // namespace

} // namespace dependency_scanner_test
