/*
 * Describes renders and their parts as text, and reads part descriptions back. partTags and
 * partRecordOf are two halves of one format: a change to a tag's name, field order or number of
 * fields has to be made in both. The reader returns nothing when a required tag is absent or
 * malformed, while fileDigest throws when its file cannot be read.
 */
#include "player/capture/render_part.h"

#include "base/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace Kyed {

namespace {

// An unset quality is written as the word default, which partRecordOf turns back into an unset
// one.
std::string qualityText(const std::optional<int>& quality) {
    return quality ? std::to_string(*quality) : "default";
}

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which bytes above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The words of text read as numbers; false when one does not read or count differs.
bool readNumbers(const std::string& text, std::vector<std::uint64_t>& numbers, std::size_t count) {
    std::istringstream words(text);
    std::string word;
    numbers.clear();
    while (words >> word) {
        // Nineteen digits fit in 64 bits, so stoull cannot overflow here. The digit check also
        // refuses signs, which stoull would accept: "-1" would otherwise become a huge number.
        if (word.empty() || word.size() > 19 ||
            word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        numbers.push_back(std::stoull(word));
    }
    return numbers.size() == count;
}

} // namespace

std::string RenderIdentity::text() const {
    // A label stands between neighbouring values, so they cannot run together, as in "size
    // 1920x1080 fps 30000/1001 crf default". The srgb-shader word appears only when shaderOutput
    // is set.
    return "production " + production + " size " + std::to_string(width) + "x" +
           std::to_string(height) + " fps " + std::to_string(rate.numerator) + "/" +
           std::to_string(rate.denominator) + " crf " + qualityText(quality) + " msaa " +
           std::to_string(samples) + (shaderOutput ? " srgb-shader" : "") + " span " +
           std::to_string(fromMs) + "-" + std::to_string(toMs) + " pictures " + pictures;
}

std::vector<std::string> partTags(const PartRecord& r) {
    std::vector<std::string> tags = {
        "KY_RENDER=" + r.render,
        "KY_TARGET=" + r.target,
        "KY_PART=" + std::to_string(r.part.index) + "/" + std::to_string(r.part.count),
        "KY_FRAMES=" + std::to_string(r.firstFrame) + " " + std::to_string(r.frameCount) + " " +
            std::to_string(r.totalFrames) + " " + std::to_string(r.rate.numerator) + " " +
            std::to_string(r.rate.denominator),
        "KY_QUALITY=" + qualityText(r.quality),
        "KY_SOUND=" + std::to_string(r.soundRate) + " " + std::to_string(r.firstSound) + " " +
            std::to_string(r.soundCount),
    };
    if (!r.title.empty())
        tags.push_back("title=" + r.title);
    return tags;
}

std::optional<PartRecord> partRecordOf(const std::map<std::string, std::string>& tags) {
    std::map<std::string, std::string> named;
    // Keys are matched without regard to case, which the title needs: it is written as title and
    // looked up as TITLE. If two keys differ only in case, the one later in the map's order wins.
    for (const auto& [key, value] : tags)
        named[upper(key)] = value;
    const auto tag = [&](const char* key) -> const std::string* {
        const auto at = named.find(key);
        return at == named.end() ? nullptr : &at->second;
    };
    const std::string* render = tag("KY_RENDER");
    const std::string* target = tag("KY_TARGET");
    const std::string* part = tag("KY_PART");
    const std::string* frames = tag("KY_FRAMES");
    const std::string* quality = tag("KY_QUALITY");
    const std::string* sound = tag("KY_SOUND");
    if (!render || !target || !part || !frames || !quality || !sound)
        return std::nullopt;
    PartRecord r;
    r.render = *render;
    r.target = *target;
    const std::optional<PartNumber> number = parsePartNumber(*part);
    std::vector<std::uint64_t> n;
    // A zero rate term is refused, and the upper limits keep the casts to 32 bits below from
    // cutting off digits.
    if (!number || !readNumbers(*frames, n, 5) || n[3] == 0 || n[4] == 0 || n[3] > 0xFFFFFFFFu ||
        n[4] > 0xFFFFFFFFu)
        return std::nullopt;
    r.part = *number;
    r.firstFrame = n[0];
    r.frameCount = n[1];
    r.totalFrames = n[2];
    r.rate = FrameRate{static_cast<std::uint32_t>(n[3]), static_cast<std::uint32_t>(n[4])};
    if (*quality != "default") {
        std::vector<std::uint64_t> q;
        if (!readNumbers(*quality, q, 1) || q[0] > 51)
            return std::nullopt;
        r.quality = static_cast<int>(q[0]);
    }
    // readNumbers clears n first, so it can be reused once the frame numbers have been copied out.
    if (!readNumbers(*sound, n, 3) || n[0] > 0xFFFFFFFFu)
        return std::nullopt;
    r.soundRate = static_cast<std::uint32_t>(n[0]);
    r.firstSound = n[1];
    r.soundCount = n[2];
    // Unlike the six tags above, the title may be missing, since partTags leaves out an empty one.
    if (const std::string* title = tag("TITLE"))
        r.title = *title;
    return r;
}

std::string fileDigest(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(printableName(path) + ": cannot be read: " + std::strerror(errno));
    // The 64-bit FNV-1a hash: each byte is xored in, then the result multiplied by the prime. It
    // carries over from one read to the next, so the digest does not depend on how the reads
    // divide the file. An empty file gives this starting value, "cbf29ce484222325".
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error(printableName(path) +
                                     ": cannot be read: " + std::strerror(error));
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            hash = (hash ^ buffer[static_cast<std::size_t>(i)]) * 0x100000001b3ull;
    }
    ::close(fd);
    // Sixteen hex digits, padded with leading zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace Kyed
