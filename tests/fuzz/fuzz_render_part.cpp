// Reads arbitrary bytes as what a split render reads back from files: byte 0 even, the rest as a
// plan's text (a render's plan file); odd, as the tags of a part's file, one "KEY=VALUE" a line
// (what ffprobe reports of it), and each value also as "--part"'s K/N. A record read back must
// hold a usable part number and rate.

#include "player/capture/render_part.h"
#include "player/capture/render_split.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const std::optional<Kyed::SplitPlan> plan = Kyed::parsePlan(text);
        if (plan)
            (void)Kyed::planText(*plan);
        return 0;
    }
    std::map<std::string, std::string> tags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            tags[line.substr(0, equals)] = line.substr(equals + 1);
        (void)Kyed::parsePartNumber(line);
    }
    const std::optional<Kyed::PartRecord> record = Kyed::partRecordOf(tags);
    if (record && (record->part.index < 1 || record->part.index > record->part.count ||
                   record->rate.numerator == 0 || record->rate.denominator == 0))
        std::abort();
    return 0;
}
