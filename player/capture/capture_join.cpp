/*
 * Joins the parts of a split render into one video. Each part is probed with ffprobe and held
 * against the record in its own tags; then the parts are sorted and checked to follow one another
 * without a gap. The join itself is one ffmpeg run over a concat list, which CaptureOutput hands
 * over as descriptor 3 while ffmpeg writes the staging file through descriptor 4. Parts are
 * checked before the CaptureOutput is made, so a refused part leaves no staging file behind.
 */
#include "player/capture/capture_join.h"

#include "base/text.h"
#include "player/capture/anonymous_file.h"
#include "player/capture/ffmpeg_command.h"
#include "player/capture/ffmpeg_process.h"
#include "player/capture/render_part.h"
#include "player/capture/render_split.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace Kyed {

namespace {

// What ffprobe tells of a part: its tags and, for each stream, its kind, codec and packets.
// The time a stream's packets span: from the first packet's time to the end of the last.
struct PacketSpan {
    // first and end mean nothing until any is set.
    double first = 0;
    double end = 0;
    bool any = false;

    // Widens the span at both ends, so packets may come in any order of time. Packets at 0 and at
    // 0.5, each 0.5 long, give 0 to 1. A gap between packets does not show.
    void add(double at, double length) {
        first = any ? std::min(first, at) : at;
        end = any ? std::max(end, at + length) : at + length;
        any = true;
    }
    double seconds() const { return any ? end - first : 0; }
};

struct ProbedStream {
    // ffprobe's number for the stream, by which probeFile finds the span of its packets.
    int index = -1;
    std::string type;
    std::string codec;
    std::uint64_t packets = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PacketSpan span; // when the packets were listed
};

// A part as its tags describe it (record) beside what ffprobe found in the file. probePart returns
// one only when the two agree.
struct ProbedPart {
    std::string path;
    PartRecord record;
    ProbedStream video;
    bool hasSound = false;
    std::string soundCodec;
    double soundSeconds = 0; // what the sound's packets span
};

// Reads the file from its start a chunk at a time, handing each piece to take, until its end or
// until take returns false.
template <typename Take> void readChunks(int fd, Take take) {
    char buffer[4096];
    // The offset is kept here and given to pread, so it does not matter where the descriptor's own
    // position was left.
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !take(buffer, static_cast<std::size_t>(got)))
            return;
        at += got;
    }
}

std::runtime_error refused(const std::string& part, const std::string& why) {
    return std::runtime_error(printableName(part) + ": " + why);
}

// The first line of a failure's text after its heading: what ffprobe said.
std::string firstCause(const std::string& text) {
    // A text of a single line has no heading to drop and is returned whole; "heading\ncause\nmore"
    // gives "cause".
    const std::size_t line = text.find('\n');
    if (line == std::string::npos)
        return text;
    const std::size_t end = text.find('\n', line + 1);
    return text.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
}

// What ffprobe reports of a file: its tags and its streams.
struct Probe {
    std::map<std::string, std::string> tags;
    std::vector<ProbedStream> streams;
};

// The descriptor of an anonymous file that closes it when it goes.
struct AnonymousFile {
    explicit AnonymousFile(const std::string& purpose) : fd(makeAnonymousFile(purpose)) {}
    ~AnonymousFile() { ::close(fd); }
    // A copy would close the same number a second time, when it may already belong to another
    // file.
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;
    const int fd;
};

// Runs ffprobe with the options, then the report's options and the file's name, its report written
// to report. Throws std::runtime_error with what ffprobe said when it cannot read the file.
void runProbe(const std::string& ffprobe, std::vector<std::string> options,
              const std::string& path, const AnonymousFile& report) {
    options.insert(options.begin(), {"ffprobe", "-v", "error"});
    // The first descriptor passed on is number 3 in the process, so ffprobe writes its report into
    // the file without a name.
    options.insert(options.end(), {"-o", "/dev/fd/3", ffmpegFileName(path)});
    try {
        FfmpegProcess probe(ffprobe, options, {report.fd});
        probe.finish();
    } catch (const std::exception& failure) {
        // Only the cause goes on: probePart puts the part's name and its own words around it.
        throw std::runtime_error(firstCause(failure.what()));
    }
}

// Calls take with each line of the file (without its end), a line longer than lineLimit cut there.
template <typename Take> void readLines(int fd, Take take) {
    constexpr std::size_t lineLimit = 4096;
    // Kept outside the chunk's callback, because a line may begin in one chunk and end in the
    // next.
    std::string line;
    readChunks(fd, [&](const char* bytes, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k) {
            if (bytes[k] != '\n') {
                if (line.size() < lineLimit)
                    line += bytes[k];
                continue;
            }
            take(line);
            line.clear();
        }
        return true;
    });
    // A last line without a line end still counts.
    if (!line.empty())
        take(line);
}

// Throws std::runtime_error with what ffprobe said when it cannot read the file. With packets,
// each stream's packets' span too (the container's duration is written as the file is closed, so
// a file cut short keeps it: only the packets show how much is there), read as ffprobe lists them,
// a line at a time, whatever the file's length.
Probe probeFile(const std::string& ffprobe, const std::string& path, bool packets) {
    const AnonymousFile report("ffprobe's report");
    std::string entries = "format_tags:stream=index,codec_type,codec_name,nb_read_packets,width,height";
    if (packets)
        entries += ":packet=stream_index,pts_time,duration_time";
    // Counting packets makes ffprobe read the whole file, so nb_read_packets tells what is there
    // and not what a header claims.
    runProbe(ffprobe, {"-count_packets", "-show_entries", entries, "-of", "default"}, path, report);
    // A part's tags are a few kilobytes: more are not kept.
    constexpr std::size_t tagLimit = 1u << 20;
    std::size_t tagBytes = 0;
    Probe probe;
    std::map<int, PacketSpan> spans;
    // The report is a run of blocks, such as [STREAM] to [/STREAM], with one key=value on each
    // line between. None covers the [FORMAT] block too, which is where the file's own tags are
    // listed.
    enum class Section { None, Stream, Packet } section = Section::None;
    struct {
        int index = -1;
        double at = NAN;
        double length = NAN;
    } packet;
    readLines(report.fd, [&](const std::string& line) {
        if (line == "[STREAM]") {
            probe.streams.emplace_back();
            section = Section::Stream;
            return;
        }
        if (line == "[PACKET]") {
            // Started afresh, so that a field absent from this packet is not carried over from the
            // one before.
            packet = {};
            section = Section::Packet;
            return;
        }
        if (line == "[/PACKET]") {
            // A packet without a time ("N/A") tells nothing.
            if (packet.index >= 0 && std::isfinite(packet.at) && std::isfinite(packet.length) &&
                (spans.count(packet.index) != 0 || spans.size() < 64))
                spans[packet.index].add(packet.at, packet.length);
            section = Section::None;
            return;
        }
        // Closing lines such as [/STREAM], and the opening of blocks not handled above, end the
        // current section.
        if (line.size() > 1 && line[0] == '[') {
            section = Section::None;
            return;
        }
        // Split at the first equals sign, since a value may hold more of them: "TAG:title=a=b"
        // gives the key "TAG:title" and the value "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (section == Section::Packet) {
            if (key == "stream_index")
                packet.index = std::atoi(value.c_str());
            else if (key == "pts_time")
                packet.at = std::strtod(value.c_str(), nullptr);
            else if (key == "duration_time")
                packet.length = std::strtod(value.c_str(), nullptr);
            return;
        }
        if (key.compare(0, 4, "TAG:") == 0) {
            // The limit is tested before the line is counted, so the total can pass it by one
            // line, which readLines has already cut to 4096 characters.
            if (section == Section::None && tagBytes < tagLimit) {
                tagBytes += line.size();
                probe.tags[key.substr(4)] = value;
            }
            return;
        }
        if (section != Section::Stream)
            return;
        // The section is Stream only after a [STREAM] line added an element, so back() has one to
        // return.
        ProbedStream& stream = probe.streams.back();
        if (key == "index")
            stream.index = std::atoi(value.c_str());
        else if (key == "codec_type")
            stream.type = value;
        else if (key == "codec_name")
            stream.codec = value;
        else if (key == "nb_read_packets")
            stream.packets = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "width")
            stream.width = static_cast<std::int32_t>(std::atoi(value.c_str()));
        else if (key == "height")
            stream.height = static_cast<std::int32_t>(std::atoi(value.c_str()));
    });
    // Spans are matched to streams once the whole report is read, so it does not matter which of
    // the two it lists first.
    for (ProbedStream& stream : probe.streams) {
        const auto span = spans.find(stream.index);
        if (span != spans.end())
            stream.span = span->second;
    }
    return probe;
}

ProbedPart probePart(const std::string& ffprobe, const std::string& path) {
    // The file is looked at before ffprobe runs, so that a missing part or a folder gets a plain
    // message. stat follows links: a link to a part's file is accepted.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            throw refused(path, "the part is missing");
        throw refused(path, std::string("the part cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode))
        throw refused(path, "not a part's file");
    Probe probe;
    try {
        probe = probeFile(ffprobe, path, true);
    } catch (const std::exception& failure) {
        throw refused(path, std::string("a damaged part (") + failure.what() + ")");
    }
    const std::map<std::string, std::string>& tags = probe.tags;
    const std::vector<ProbedStream>& streams = probe.streams;
    const std::optional<PartRecord> record = partRecordOf(tags);
    if (!record)
        throw refused(path, "not a part of a split render (it has no part's tags)");
    ProbedPart part;
    part.path = path;
    part.record = *record;
    int videos = 0;
    for (const ProbedStream& stream : streams) {
        if (stream.type == "video") {
            // A second video stream would overwrite the first here, but a count other than one is
            // refused below.
            part.video = stream;
            ++videos;
        } else if (stream.type == "audio" && !part.hasSound) {
            part.hasSound = true;
            part.soundCodec = stream.codec;
            part.soundSeconds = stream.span.seconds();
        }
    }
    if (videos != 1)
        throw refused(path, "a damaged part (it holds no pictures)");
    // The record's tags can survive in a file that was cut short, so the pictures are counted:
    // each frame is one packet, and the numbers must be equal.
    if (part.video.packets != record->frameCount)
        throw refused(path, "a damaged part (it holds " + std::to_string(part.video.packets) +
                                " of its " + std::to_string(record->frameCount) + " frames)");
    // A soundRate of 0 in the record stands for a part without sound. Once this holds, a part with
    // sound has a rate that can be divided by.
    if (part.hasSound != (record->soundRate != 0))
        throw refused(path, "a damaged part (its sound track is missing)");
    if (part.hasSound) {
        // Matroska times its packets to the millisecond: the packets' span may lie off the
        // samples' by the rounding of both of its ends.
        constexpr double rounding = 0.002;
        // With 48000 samples at a rate of 48000, 1 s is expected: a span of 0.999 s passes and one
        // of 0.997 s is refused. Only too short a span is refused, not a longer one.
        const double expected = double(record->soundCount) / record->soundRate;
        const double held = part.soundSeconds;
        if (held + rounding < expected) {
            char text[96];
            std::snprintf(text, sizeof text, "a damaged part (it holds %.3f of its %.3f s of sound)",
                          held, expected);
            throw refused(path, text);
        }
    }
    return part;
}

// The parts checked to be one whole render, in order.
std::vector<ProbedPart> checkedParts(std::vector<ProbedPart> parts) {
    // The caller makes sure there is at least one part. This refers to a place in the vector, not
    // to a certain part: until the sort it is the part the user named first, afterwards the one
    // with the lowest index.
    const ProbedPart& first = parts.front();
    const std::uint32_t count = first.record.part.count;
    for (const ProbedPart& part : parts) {
        if (part.record.render != first.record.render)
            throw refused(part.path, "a part of another render than " + printableName(first.path) +
                                         "'s (" + part.record.render + ", not " +
                                         first.record.render + ")");
        if (part.record.part.count != count)
            throw refused(part.path, "a part of " + std::to_string(part.record.part.count) +
                                         ", not of " + std::to_string(count) + " as " +
                                         printableName(first.path));
    }
    // Stable, so of two files with the same index the one given later is the one refused below.
    std::stable_sort(parts.begin(), parts.end(), [](const ProbedPart& a, const ProbedPart& b) {
        return a.record.part.index < b.record.part.index;
    });
    // Repeats are looked for before gaps. Otherwise parts 1, 2 and 2 of 3 would be reported as
    // part 3 missing, which hides the likelier mistake.
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (parts[k].record.part.index == parts[k - 1].record.part.index)
            throw refused(parts[k].path, "part " + std::to_string(parts[k].record.part.index) +
                                             " of " + std::to_string(count) + " once more (" +
                                             printableName(parts[k - 1].path) + " is too)");
    }
    // After this loop parts[k - 1] is part k. Given only parts 1 and 3 of 3, k = 2 finds index 3
    // in the second place, and part 2 is named as missing.
    for (std::uint32_t k = 1; k <= count; ++k) {
        if (k > parts.size() || parts[k - 1].record.part.index != k)
            throw std::runtime_error(
                "part " + std::to_string(k) + " of " + std::to_string(count) + " is missing (" +
                printableName(partName(first.record.target, {k, count}, ".mkv")) + ")");
    }
    // Each part must start where the one before it ended: after a part with firstFrame 0 and
    // frameCount 300 comes one with firstFrame 300. The first part must start at frame 0, but its
    // firstSound is taken as it stands, since no part before it sets one.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const PartRecord& r = parts[k].record;
        const std::uint64_t expected =
            k == 0 ? 0 : parts[k - 1].record.firstFrame + parts[k - 1].record.frameCount;
        const std::uint64_t expectedSound =
            k == 0 ? r.firstSound : parts[k - 1].record.firstSound + parts[k - 1].record.soundCount;
        if (r.firstFrame != expected || r.firstSound != expectedSound ||
            r.totalFrames != first.record.totalFrames)
            throw refused(parts[k].path, "does not follow the part before it: it starts at frame " +
                                             std::to_string(r.firstFrame) + ", not " +
                                             std::to_string(expected) +
                                             " (a part of another plan of this render)");
    }
    // Parts that follow one another could still stop early or run on, so the last one's end is
    // compared with the render's total.
    const PartRecord& last = parts.back().record;
    const std::uint64_t end = last.firstFrame + last.frameCount;
    if (end != last.totalFrames)
        throw refused(parts.back().path,
                      std::string(end < last.totalFrames ? "ends before" : "ends after") +
                          " the render's last frame");
    return parts;
}

// The render's whole sound track encoded beside the parts (render_split.h's soundName), found
// beside the first part's file, when it is that render's and holds the parts' sound: copied by
// the join in place of an encoding of its own. Empty otherwise.
std::string encodedWholeSound(const std::string& ffprobe, const std::vector<ProbedPart>& parts) {
    // A sound file that is absent or does not match is no error: the empty path makes joinParts
    // encode the sound from the parts.
    const ProbedPart& first = parts.front();
    // With an empty target, partName gives just the ending a part's name gets. Cutting it from the
    // first part's path leaves the target, from which soundName makes the sound's name. A part
    // that was renamed no longer has the ending, and the search is given up.
    const std::string suffix = partName("", first.record.part, ".mkv");
    if (first.path.size() <= suffix.size() ||
        first.path.compare(first.path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string path =
        soundName(first.path.substr(0, first.path.size() - suffix.size()), first.record.part.count);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::uint64_t samples = 0;
    for (const ProbedPart& part : parts)
        samples += part.record.soundCount;
    try {
        // Tags and codec are enough here, so the packets are not listed.
        const Probe probe = probeFile(ffprobe, path, false);
        const auto tag = [&](const char* key) {
            const auto at = probe.tags.find(key);
            return at == probe.tags.end() ? std::string() : at->second;
        };
        // Rate, first sample and number of samples, parted by spaces: ten seconds at 48000 from
        // the start read "48000 0 480000". The tag must match to the character, so sound of
        // another stretch is not taken.
        const std::string sound = std::to_string(first.record.soundRate) + " " +
                                  std::to_string(first.record.firstSound) + " " +
                                  std::to_string(samples);
        // A tag that is absent reads as empty. The file must hold one AAC stream and nothing else,
        // because it is copied without another encoding.
        if (tag("KY_RENDER") != first.record.render || tag("KY_SOUND") != sound ||
            probe.streams.size() != 1 || probe.streams[0].codec != "aac")
            return {};
    } catch (const std::exception&) {
        // A file ffprobe cannot read counts as none.
        return {};
    }
    return path;
}

// A path as ffmpeg's concat list takes it: absolute, quoted.
std::string listedPath(const std::string& path) {
    // ffmpeg looks up a relative name in a list from the list's own folder, which here would be
    // /dev/fd and not the user's current folder.
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) == nullptr)
            throw std::runtime_error(std::string("the current folder cannot be told: ") +
                                     std::strerror(errno));
        absolute = std::string(folder) + "/" + path;
    }
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped, and
    // opens them again: /v/it's.mkv becomes '/v/it'\''s.mkv'.
    for (const char c : absolute) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A part's length in seconds, to the nanosecond.
std::string partSeconds(const PartRecord& r) {
    // Multiplied before dividing, to lose nothing but the last fraction of a nanosecond; with a
    // denominator of 1001 the product would pass 64 bits at some 18 million frames. 300 frames at
    // 30000/1001 make 10010000000 nanoseconds, written "10.010000000".
    const unsigned __int128 nanoseconds = static_cast<unsigned __int128>(r.frameCount) *
                                          r.rate.denominator * 1000000000u / r.rate.numerator;
    const auto whole = static_cast<unsigned long long>(nanoseconds / 1000000000u);
    const auto fraction = static_cast<unsigned long long>(nanoseconds % 1000000000u);
    char text[48];
    // The fraction is padded to nine digits: without the zeros in front, 10.01 s would be written
    // as 10.10000000.
    std::snprintf(text, sizeof text, "%llu.%09llu", whole, fraction);
    return text;
}

} // namespace

JoinedRender joinParts(const JoinRequest& request) {
    // The name, the list of parts and ffprobe are checked first, as they cost nothing, while
    // probing reads each part to its end.
    const std::optional<std::string> muxer = containerOf(request.file);
    if (!muxer)
        throw std::runtime_error(printableName(request.file) +
                                 ": the video file's name must end in " + knownVideoExtensions());
    if (request.parts.empty())
        throw std::runtime_error("--join needs the parts to join after the file's name");
    const std::string ffprobe = findOnPath("ffprobe");
    if (ffprobe.empty())
        throw std::runtime_error(
            "ffprobe was not found on PATH: a join needs it (the Debian package ffmpeg)");
    std::vector<ProbedPart> probed;
    for (const std::string& path : request.parts)
        probed.push_back(probePart(ffprobe, path));
    const std::vector<ProbedPart> parts = checkedParts(std::move(probed));
    const PartRecord& first = parts.front().record;

    // Each part is listed with the length its frames make, so the next one starts at exactly that
    // time and not at whatever duration the part's container states.
    std::string list = "ffconcat version 1.0\n";
    for (const ProbedPart& part : parts)
        list += "file " + listedPath(part.path) + "\nduration " + partSeconds(part.record) + "\n";

    const bool sound = parts.front().hasSound;
    // startFfmpeg writes the list into the file without a name and passes that as descriptor 3.
    // "-safe 0" is needed because the list holds absolute paths, which ffmpeg refuses otherwise.
    const std::string input = "file:/dev/fd/3";
    std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                          "-f",           "concat",    "-safe", "0",        "-i",
                                          input};
    // Opus's leading samples are marked to be skipped: its sound starts as much later (as in a
    // capture's WebM, ffmpeg_command.cpp), from a second reading of the list.
    const bool webm = *muxer == "webm";
    // Looked for only where the sound would otherwise be encoded into AAC: Matroska copies the
    // parts' sound, and WebM takes Opus.
    const std::string wholeSound = sound && (*muxer == "mp4" || *muxer == "mov")
                                       ? encodedWholeSound(ffprobe, parts)
                                       : std::string();
    // The list is input 0, and this becomes input 1. It is never set for WebM, whose second
    // reading of the list is input 1 instead, so "1:a:0" below fits both cases.
    if (!wholeSound.empty())
        arguments.insert(arguments.end(), {"-i", ffmpegFileName(wholeSound)});
    if (sound && webm)
        arguments.insert(arguments.end(),
                         {"-itsoffset", "0.0065", "-f", "concat", "-safe", "0", "-i", input});
    arguments.insert(arguments.end(), {"-map", "0:v:0"});
    if (sound)
        arguments.insert(arguments.end(),
                         {"-map", webm || !wholeSound.empty() ? "1:a:0" : "0:a:0"});
    // The parts' tags describe single parts and must not pass to the joined file. The title is put
    // back from the first part's record.
    arguments.insert(arguments.end(), {"-map_metadata", "-1"});
    if (!first.title.empty())
        arguments.insert(arguments.end(), {"-metadata", "title=" + first.title});
    const std::string partCodec = parts.front().video.codec;
    // VP9 pictures go into WebM as they are; other parts' pictures are encoded again, at the
    // quality their record names. Every other container gets a copy.
    if (webm && partCodec != "vp9") {
        const std::vector<std::string> codec = pictureCodec(*muxer, first.quality);
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.insert(arguments.end(),
                         {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries",
                          "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    } else {
        arguments.insert(arguments.end(), {"-c:v", "copy"});
    }
    if (sound) {
        // Copied when the container keeps the parts' own sound or the whole track is already AAC;
        // otherwise encoded once over the joined parts, so no seam between parts gets an encoder's
        // start.
        const std::vector<std::string> codec = *muxer == "matroska" || !wholeSound.empty()
                                                   ? std::vector<std::string>{"-c:a", "copy"}
                                                   : soundCodec(*muxer);
        arguments.insert(arguments.end(), codec.begin(), codec.end());
    }
    // Moves the index to the front of the file, so that playing can begin before all of it has
    // arrived.
    if (*muxer == "mp4" || *muxer == "mov")
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    arguments.insert(arguments.end(), {"-f", *muxer, "file:/dev/fd/4"});

    // CaptureOutput is built from a capture's request, so one is filled in. With no framesFolder
    // it takes the way of a video file, whose checks include an even width and height.
    CaptureRequest target;
    target.videoFile = request.file;
    target.width = parts.front().video.width;
    target.height = parts.front().video.height;
    target.rate = first.rate;
    target.quality = first.quality;
    target.overwrite = request.overwrite;
    // Made as late as this because it creates the staging file. If a later step throws, its
    // destructor removes that file again.
    CaptureOutput output(target);
    // Has to come before finish, which without a process would treat the job as a folder of
    // frames.
    output.startFfmpeg(list, arguments);
    JoinedRender joined;
    // Told as complete, since the parts were checked to hold the whole render: only then does
    // finish replace a file that was there before.
    joined.finished = output.finish(true, first.totalFrames);
    joined.frames = first.totalFrames;
    joined.parts = first.part.count;
    return joined;
}

} // namespace Kyed
