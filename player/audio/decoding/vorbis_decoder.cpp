#include "player/audio/decoding/vorbis_decoder.h"

#include "player/audio/decoding/bounded_retry.h"
#include "player/audio/decoding/first_link_count.h"
#include "player/audio/decoding/link_samples.h"
#include "player/audio/decoding/vorbis_data_sources.h"
#include "player/audio/decoding/vorbis_error.h"
#include "player/audio/decoding/vorbis_scanned_links.h"
#include "player/audio/pages/music_kind.h"
#include "player/audio/pages/saturating_arithmetic.h"
#include "player/audio/pages/vorbis_header_scan.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ios>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kyed {

namespace {

const ov_callbacks memoryCallbacks = {VorbisSources::memoryRead, VorbisSources::memorySeek,
                                      VorbisSources::memoryClose, VorbisSources::memoryTell};
const ov_callbacks streamCallbacks = {VorbisSources::streamRead, VorbisSources::streamSeek,
                                      VorbisSources::streamClose, VorbisSources::streamTell};

// Moves the stream back to its start; false when it cannot.
bool rewind(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    return !stream.fail();
}

// Whether the stream can move to its end and back to its start. A stream that cannot (an inflating
// archive entry) would leave the decoder unable to measure or seek the music.
bool canSeek(std::istream& stream) {
    stream.seekg(0, std::ios::end);
    const bool reachedEnd = !stream.fail() && stream.tellg() != std::streampos(-1);
    return rewind(stream) && reachedEnd;
}

// Opens the decoder state over the source. A failed open has cleared the state without closing
// the source, which stays the caller's; it throws what the file's first bytes show it holds
// (musicKindRefusal, given the bytes, of musicKindBytes at the most, and the file's size), else
// the error's text.
template <class FirstBytes>
void openVorbisFile(OggVorbis_File& file, void* source, const ov_callbacks& callbacks,
                    std::size_t fileSize, FirstBytes firstBytes) {
    const int result = ov_open_callbacks(source, &file, nullptr, 0, callbacks);
    if (result != 0) {
        const std::vector<char> bytes = firstBytes();
        const std::string refusal = musicKindRefusal(bytes.data(), bytes.size(), fileSize);
        if (!refusal.empty()) {
            throw std::runtime_error(refusal);
        }
    }
    throwVorbisError(result);
}

std::int64_t toDecoderTime(std::uint64_t value) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(value < limit ? value : limit);
}

// The sample (frame) of the time, counted as the decoder's own time seek counts it: the samples of
// the links before the time's link, then the time into that link at the link's rate. Nothing when
// the time lies at or beyond the end.
std::optional<std::int64_t> sampleOfTime(OggVorbis_File& file, std::int64_t ms) {
    std::int64_t linksTime = 0;
    std::int64_t linksSamples = 0;
    for (int link = 0; link < ov_streams(&file); ++link) {
        const std::int64_t linkTime = ov_time_total(&file, link);
        if (ms < saturatingSum(linksTime, linkTime)) {
            const vorbis_info* info = ov_info(&file, link);
            if (info == nullptr) {
                return std::nullopt;
            }
            return saturatingSum(linksSamples, saturatingScaled(saturatingDifference(ms, linksTime),
                                                                info->rate, 1000));
        }
        linksTime = saturatingSum(linksTime, linkTime);
        linksSamples = saturatingSum(linksSamples, ov_pcm_total(&file, link));
    }
    return std::nullopt;
}

// The time of the sample (frame), counted as sampleOfTime counts it: the lengths of the links
// before the sample's link, then the time into that link at the link's rate. (The decoder's own
// time of its position is wrong past the first link: it takes the earlier links' samples from a
// time.)
std::uint64_t timeOfSample(OggVorbis_File& file, std::int64_t sample) {
    std::int64_t linksTime = 0;
    std::int64_t linksSamples = 0;
    const int links = ov_streams(&file);
    for (int link = 0; link < links; ++link) {
        const std::int64_t linkSamples = ov_pcm_total(&file, link);
        const vorbis_info* info = ov_info(&file, link);
        if (linkSamples < 0 || info == nullptr || info->rate <= 0) {
            break;
        }
        if (sample < saturatingSum(linksSamples, linkSamples) || link == links - 1) {
            return static_cast<std::uint64_t>(saturatingSum(
                linksTime,
                saturatingScaled(saturatingDifference(sample, linksSamples), 1000, info->rate)));
        }
        linksTime = saturatingSum(linksTime, ov_time_total(&file, link));
        linksSamples = saturatingSum(linksSamples, linkSamples);
    }
    return static_cast<std::uint64_t>(linksTime);
}

} // namespace

struct VorbisDecoder::State {
    // Declared first, so it is dropped after the decoder state below has been cleared.
    std::shared_ptr<const std::vector<char>> buffer;
    OggVorbis_File vorbisFile{};
    bool vorbisFileOpen = false;
    std::uint32_t channels = 0;
    std::int64_t rate = 0;
    std::uint64_t lengthMs = 0;
    bool endedByErrors = false;
    // The decoder reported a link it cannot decode: its state may be half set up, so it is not
    // called again (reads give the end, seeks fail).
    bool linkBroken = false;
    // Whether the bytes are whole Ogg pages one after the other: only then does a seek use the
    // decoder's own search, which damaged data can lead to act on bytes it has overwritten.
    // Otherwise the decoder seeks by decoding from the start (or from where it is) to the sample.
    bool pagesWhole = false;
    // The links the check found, which the decoder must find at every open.
    std::shared_ptr<const std::vector<VorbisLink>> links;
    // What the walk over the pages at open found wrong with the data, and what the decoder's open
    // found besides (believeTheEvidence); the damage they name (OggPageFindings::damage).
    OggPageFindings findings;
    std::string damage;
    // The decoder's count in the first link, told from the music's first sample.
    FirstLinkCount firstLinkCount;
    // Samples to drop at the first link's start (its first page ends below the samples its packets
    // make), and that page's granule position.
    std::int64_t startTrim = 0;
    std::int64_t firstPageEnd = 0;
    // The same for each later link (a chain of cuts joined: every cut's first page begins with the
    // samples before its start), by link; and the samples still to drop at the start of the link
    // being decoded (pendingTrimLink).
    std::vector<std::int64_t> linkTrims;
    std::int64_t pendingTrim = 0;
    int pendingTrimLink = -1;
    // The decoder stands at the first page found of a link whose first pages were lost: the next
    // read's frames come after a hole (ReadLink::skippedData), which the pages after it measure.
    bool startsAfterLoss = false;
    // Places to start decoding the links whose pages say nothing of their samples, by link, found
    // by counting their packets (empty for the other links): a start far into such a link decodes
    // no more than a moment of it.
    std::vector<std::vector<CountedStart>> countedStarts;
    std::vector<CountedHole> countedHoles;
    // Ends long decodes early (a seek decoding up to its sample) when set: see stopWhen.
    const std::atomic<bool>* stop = nullptr;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (vorbisFileOpen) {
            ov_clear(&vorbisFile); // closes the data source
        }
    }
};

VorbisDecoder::VorbisDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VorbisDecoder::VorbisDecoder(VorbisDecoder&& other) noexcept = default;
VorbisDecoder& VorbisDecoder::operator=(VorbisDecoder&& other) noexcept = default;
VorbisDecoder::~VorbisDecoder() = default;

VorbisDecoder VorbisDecoder::open(const char* fileName, bool inMemory,
                                  Kyen::FileSystem& fileSystem) {
    if (inMemory) {
        return openFromMemory(fileName, fileSystem);
    }
    std::size_t size = 0;
    std::unique_ptr<std::istream> stream = fileSystem.openRead(fileName, &size);
    if (!stream) {
        throw std::runtime_error("open failed");
    }
    if (size == 0) {
        throw std::runtime_error("file is empty");
    }
    // Headers the decoder cannot use safely are refused before it reads them. Damaged data is
    // decoded from memory, where a seek can start the decoder again from the first byte.
    auto links = std::make_shared<std::vector<VorbisLink>>();
    OggPageFindings findings;
    OggBytePatches patches;
    if (!canSeek(*stream)) {
        stream.reset();
        return openFromMemory(fileName, fileSystem);
    }
    const bool whole = checkVorbisData(*stream, links.get(), &findings, &patches);
    if (!rewind(*stream)) {
        stream.reset();
        return openFromMemory(fileName, fileSystem);
    }
    auto state = std::make_unique<State>();
    state->pagesWhole = whole;
    state->links = std::move(links);
    state->findings = findings;
    auto source = std::make_unique<VorbisSources::StreamSource>();
    source->stream = std::move(stream);
    source->patches = std::move(patches);
    openVorbisFile(state->vorbisFile, source.get(), streamCallbacks, size, [&] {
        std::vector<char> bytes(std::min(size, musicKindBytes));
        if (!rewind(*source->stream)) {
            return std::vector<char>();
        }
        source->stream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(source->stream->gcount()));
        return bytes;
    });
    source.release(); // now owned by the decoder state, deleted by its close callback
    finishOpen(*state);
    return VorbisDecoder(std::move(state));
}

VorbisDecoder VorbisDecoder::openFromMemory(const char* fileName, Kyen::FileSystem& fileSystem) {
    std::unique_ptr<std::vector<char>> bytes = readFile(fileName, fileSystem);
    if (!bytes) {
        throw std::runtime_error("read failed");
    }
    if (bytes->empty()) {
        throw std::runtime_error("file is empty");
    }
    auto state = std::make_unique<State>();
    auto links = std::make_shared<std::vector<VorbisLink>>();
    OggPageFindings findings;
    OggBytePatches patches;
    state->pagesWhole =
        checkVorbisData(bytes->data(), bytes->size(), links.get(), &findings, &patches);
    applyOggBytePatches(patches, 0, bytes->data(), bytes->size());
    state->links = std::move(links);
    state->findings = findings;
    state->buffer = std::move(bytes);
    openMemorySource(*state);
    return VorbisDecoder(std::move(state));
}

void VorbisDecoder::openMemorySource(State& state) {
    auto source = std::make_unique<VorbisSources::MemorySource>();
    source->buffer = state.buffer;
    const std::vector<char>& buffer = *state.buffer;
    openVorbisFile(state.vorbisFile, source.get(), memoryCallbacks, buffer.size(), [&] {
        return std::vector<char>(buffer.begin(),
                                 buffer.begin() + long(std::min(buffer.size(), musicKindBytes)));
    });
    source.release();
    finishOpen(state);
}

// The move to the first link's start (VorbisLink::start): the decoder stands before the music's
// first sample. One that counts its first link's end or beyond there would play the music as
// silence past its end: that fails as a failed move does, with a word.
void VorbisDecoder::moveToStart(State& state) {
    OggVorbis_File& file = state.vorbisFile;
    const std::uint64_t start = state.links->empty() ? 0 : state.links->front().start;
    if (ov_raw_seek(&file, static_cast<ogg_int64_t>(start)) != 0 ||
        (ov_pcm_total(&file, 0) > 0 && ov_pcm_tell(&file) >= ov_pcm_total(&file, 0))) {
        throw std::runtime_error("vorbis: ov_raw_seek() failed");
    }
}

// The decoder takes each link's first sample and length from granule positions: the first one it
// finds, the last one. Where the pages' evidence contradicts them, they are set from the data: a
// link whose first pages are lost starts at granule position 0 (the lost samples then come as a gap
// before the first page found, as after any lost pages), and a link whose last granule position
// cannot be believed is as long as its packets. A last granule position that cuts more than the
// last packet short (the decoder cuts no more: the samples beyond it are dropped in play) is named
// as contradicting the pages before it; the packets of the link's last pages tell it.
// Reading the packets moves the data source: the decoder is moved back to the first byte then.
void VorbisDecoder::believeTheEvidence(State& state) {
    OggVorbis_File& file = state.vorbisFile;
    bool moved = false;
    state.linkTrims.assign(std::size_t(std::max(file.links, 0)), 0);
    for (int link = 0; link < file.links && std::size_t(link) < state.links->size(); ++link) {
        const VorbisLink& scanned = (*state.links)[std::size_t(link)];
        const StreamGranules& granules = scanned.granules;
        ogg_int64_t& start = file.pcmlengths[2 * link];
        ogg_int64_t& length = file.pcmlengths[2 * link + 1];
        // A link lost before the link (its first pages gone) keeps its time: the link before plays
        // on as silence for its length, as its granule positions give it where they agree, else as
        // its bytes would hold at the rate of the link before.
        const VorbisLink::LostLink& lost = scanned.lostBefore;
        if (link > 0 && lost.bytes != 0) {
            ogg_int64_t& lengthBefore = file.pcmlengths[2 * link - 1];
            std::int64_t samples = lost.samples;
            const std::uint64_t before =
                scanned.offset - (*state.links)[std::size_t(link - 1)].offset;
            if (samples < 0 && before > lost.bytes) {
                const double perByte = double(lengthBefore) / double(before - lost.bytes);
                samples = static_cast<std::int64_t>(
                    std::min(perByte * double(lost.bytes), double(std::int64_t{1} << 50)));
            }
            lengthBefore = saturatingSum(lengthBefore, std::max<std::int64_t>(0, samples));
        }
        if (granules.sayNothing) {
            // Timed by its samples from its first: as long as its packets, no samples dropped at
            // its start, seeked by decoding from the place its packets' count gives before the
            // sample (a quarter of a second apart).
            start = 0;
            const vorbis_info* info = ov_info(&file, link);
            state.countedStarts.resize(std::size_t(file.links));
            state.countedHoles.resize(std::size_t(file.links));
            const std::int64_t samples =
                linkSamplesFromPackets(file, link, state.countedStarts[std::size_t(link)],
                                       std::max<std::int64_t>(1024, info ? info->rate / 4 : 0),
                                       state.countedHoles[std::size_t(link)]);
            length = samples >= 0 ? samples : 0;
            state.pagesWhole = false;
            moved = true;
            continue;
        }
        if (granules.startLost && start > 0) {
            length = saturatingSum(length, start);
            start = 0;
        }
        if (!granules.endBelievable) {
            const std::int64_t samples = linkSamplesFromPackets(file, link);
            length = samples >= 0 ? samples : 0;
            moved = true;
        } else if (granules.lastCount.granule > start) {
            // The packets after the page of the granule position before the last one (which is not
            // the link's first sample: the packets of the link's first page of audio may begin
            // before it) end at least this far.
            std::int64_t lastPacket = 0;
            const std::int64_t samples =
                samplesFromPage(file, link, granules.lastCount.offset, lastPacket);
            const std::int64_t cut = saturatingDifference(
                saturatingSum(granules.lastCount.granule, samples), saturatingSum(start, length));
            state.findings.granulesContradict |= samples >= 0 && cut > lastPacket;
            moved = true;
        }
        // The samples to drop at the link's start. The decoder's own search would count a later
        // link's as its first samples: such a chain is seeked from the pages' seek points.
        if (granules.startLost || start != 0) {
            continue;
        }
        std::int64_t granule = -1;
        const std::int64_t samples = firstPageSamples(file, link, granule);
        if (granule >= 0 && samples > granule && link == 0) {
            state.startTrim = samples - granule;
            state.firstPageEnd = granule;
        } else if (granule >= 0 && samples > granule) {
            state.linkTrims[std::size_t(link)] = samples - granule;
            state.pagesWhole = false;
        }
        moved = true;
    }
    if (moved) {
        moveToStart(state);
    }
}

// The decoder's open over the state's source has succeeded: it must find the links the check
// found, and the music is measured. On an exception the state is left open; its destruction clears
// it.
void VorbisDecoder::finishOpen(State& state) {
    state.vorbisFileOpen = true;
    requireTheScannedLinks(state.vorbisFile, *state.links);
    believeTheEvidence(state);
    // The decoder's own search believes the granule position of every page it lands on: music
    // whose granule positions contradict one another is seeked from the pages that agree.
    state.pagesWhole = state.pagesWhole && !state.findings.granulesContradict;
    state.damage = state.findings.damage();
    const ogg_int64_t total = ov_time_total(&state.vorbisFile, -1);
    if (total < 0) {
        if (total == OV_EINVAL) {
            throw std::runtime_error("vorbis: The requested bitstream does not exist or the "
                                     "bitstream is nonseekable");
        }
        throwVorbisError(static_cast<int>(total));
    }
    const vorbis_info* info = ov_info(&state.vorbisFile, -1);
    if (info == nullptr) {
        throw std::runtime_error("vorbis: ov_info() failed");
    }
    state.lengthMs = static_cast<std::uint64_t>(total);
    state.startsAfterLoss = !state.links->empty() && state.links->front().granules.startLost;
    state.firstLinkCount = FirstLinkCount(state.vorbisFile.pcmlengths[0], state.startTrim);
    state.rate = info->rate;
    state.channels = static_cast<std::uint32_t>(info->channels);
    // Just after the open the decoder stands past the first page of a chain's first link's audio,
    // so a first link of one page would be lost to a read from the start; a move to the link's
    // start puts it there. (That move reads on from the byte, without the search of a time or
    // sample seek, so it is safe on damaged data too.) A file of one link starts right as it is.
    if (ov_streams(&state.vorbisFile) > 1) {
        moveToStart(state);
    }
}

VorbisDecoder VorbisDecoder::clone() const {
    if (!state_->buffer) {
        throw std::runtime_error("Streamed Decoders are not copyable");
    }
    VorbisDecoder copy(reopened());
    copy.state_->stop = nullptr;
    return copy;
}

std::unique_ptr<VorbisDecoder::State> VorbisDecoder::reopened() const {
    auto state = std::make_unique<State>();
    state->buffer = state_->buffer;
    state->pagesWhole = state_->pagesWhole;
    state->links = state_->links;
    state->findings = state_->findings;
    state->stop = state_->stop;
    if (state->buffer) {
        openMemorySource(*state);
    } else {
        openStreamSource(*state, takeStreamSource());
    }
    return state;
}

// The stream source of a streaming decoder, taken from its state (which keeps an empty source).
std::unique_ptr<VorbisSources::StreamSource> VorbisDecoder::takeStreamSource() const {
    auto& current = *static_cast<VorbisSources::StreamSource*>(state_->vorbisFile.datasource);
    auto source = std::make_unique<VorbisSources::StreamSource>();
    source->stream = std::move(current.stream);
    source->patches = std::move(current.patches);
    return source;
}

// Opens the state over the stream source again from its first byte (it throws "vorbis:
// ov_raw_seek() failed" when the stream cannot move there).
void VorbisDecoder::openStreamSource(State& state,
                                     std::unique_ptr<VorbisSources::StreamSource> source) {
    if (!source->stream || !rewind(*source->stream)) {
        throw std::runtime_error("vorbis: ov_raw_seek() failed");
    }
    openVorbisFile(state.vorbisFile, source.get(), streamCallbacks,
                   std::numeric_limits<std::size_t>::max(), [] { return std::vector<char>(); });
    source.release(); // now owned by the decoder state, deleted by its close callback
    finishOpen(state);
}

std::uint32_t VorbisDecoder::channels() const {
    return state_->channels;
}

std::int64_t VorbisDecoder::rate() const {
    return state_->rate;
}

std::uint64_t VorbisDecoder::lengthMs() const {
    return state_->lengthMs;
}

const std::string& VorbisDecoder::damage() const {
    return state_->damage;
}

bool VorbisDecoder::decodesFromMemory() const {
    return state_->buffer != nullptr;
}

std::uint64_t VorbisDecoder::positionMs() {
    return timeOfSampleMs(samplePosition());
}

// Fails with text when the decoder's result is not 0; a broken link also ends the decoder.
void VorbisDecoder::requireSuccess(int result, const char* text) {
    if (result == OV_EBADLINK) {
        state_->linkBroken = true;
    }
    if (result != 0) {
        throw std::runtime_error(text);
    }
}

void VorbisDecoder::seekMs(std::uint64_t ms) {
    const std::int64_t sample = startBeforeMs(ms);
    if (!state_->pagesWhole) {
        dropTo(sample);
        state_->endedByErrors = false;
    }
}

std::int64_t VorbisDecoder::startBeforeMs(std::uint64_t ms, bool countKnown) {
    const std::optional<std::int64_t> sample =
        state_->linkBroken ? std::nullopt : sampleOfTime(state_->vorbisFile, toDecoderTime(ms));
    seekTo(sample, "vorbis: ov_time_seek() failed", countKnown, false);
    return *sample;
}

void VorbisDecoder::seekSample(std::uint64_t sample) {
    const std::int64_t target = toDecoderTime(sample);
    const bool beyond = !state_->linkBroken && !state_->pagesWhole &&
                        target > ov_pcm_total(&state_->vorbisFile, -1);
    seekTo(beyond ? std::nullopt : std::optional(target), "vorbis: ov_pcm_seek() failed", true,
           true);
}

// The seeks' move: fails with failure when the decoder cannot go on or there is no sample; else
// whole music moves to the sample, and damaged data to where decoding starts for it (startBefore),
// decoded and dropped up to it when decodeTo.
void VorbisDecoder::seekTo(std::optional<std::int64_t> sample, const char* failure, bool countKnown,
                           bool decodeTo) {
    if (state_->linkBroken) {
        throw std::runtime_error(failure);
    }
    state_->pendingTrim = 0;
    if (!sample) {
        throw std::runtime_error(failure);
    }
    if (state_->pagesWhole) {
        seekWhole(*sample, failure);
    } else if (decodeTo) {
        startBefore(*sample);
        state_->endedByErrors = false;
        dropTo(*sample);
    } else {
        startBefore(*sample, countKnown);
        dropStartTrim();
    }
    state_->endedByErrors = false;
}

// The decoder's own seek, which may stop short of the sample in the first link when its count
// switches to granule position 0 in its last steps: the frames up to the sample are then decoded
// and dropped. Music with samples to drop at its start is decoded from its first byte to a sample
// on its first page, which the decoder's own seek would count from the first sample decoded.
void VorbisDecoder::seekWhole(std::int64_t sample, const char* failure) {
    if (state_->startTrim > 0 && sample < state_->firstPageEnd) {
        requireSuccess(ov_raw_seek(&state_->vorbisFile,
                                   static_cast<ogg_int64_t>(state_->links->front().start)),
                       failure);
        state_->firstLinkCount.restart();
    } else {
        requireSuccess(ov_pcm_seek(&state_->vorbisFile, sample), failure);
        state_->firstLinkCount.afterSeek(state_->vorbisFile.current_link, sample,
                                         ov_pcm_tell(&state_->vorbisFile));
        if (state_->startTrim > 0 && state_->vorbisFile.current_link == 0) {
            state_->firstLinkCount.countFromGranules();
        }
    }
    dropTo(sample);
}

// Decodes and drops the frames from the position up to the sample (or to where the data ends).
void VorbisDecoder::dropTo(std::int64_t sample) {
    dropStartTrim();
    std::int64_t position = samplePosition();
    while (position >= 0 && position < sample && !stopAsked() && dropFrames(sample - position)) {
        position = samplePosition();
    }
}

// Decodes and drops up to frames frames (a buffer's worth at the most) with read, or with
// readDecoded for the samples to drop at the start; false when none were.
bool VorbisDecoder::dropFrames(std::int64_t frames, bool trimming) {
    char dropped[4096];
    const vorbis_info* info = ov_info(&state_->vorbisFile, -1);
    if (info == nullptr || info->channels <= 0) {
        return false;
    }
    const std::int64_t frameBytes = 2 * std::int64_t{info->channels};
    const auto bytes = static_cast<int>(
        std::min<std::int64_t>(frames, std::int64_t{sizeof dropped} / frameBytes) * frameBytes);
    ReadLink link;
    return bytes > 0 &&
           (trimming ? readDecoded(dropped, bytes, link) : read(dropped, bytes, link)) > 0;
}

// Where decoding starts for a seek to the sample in damaged data: where the decoder stands when the
// sample lies ahead and no seek point lies between; else the last seek point of the sample's link
// whose granule position lies far enough before the sample, moved to with the decoder's move to a
// byte (which reads on from there, with no search), or else the link's first page. The pages'
// granule positions are believed only as far as the position the decoder then tells lies at or
// before the sample; where none does, the decoder starts again at the first byte. Samples are
// counted from the music's first sample, as samplePosition counts them.
void VorbisDecoder::startBefore(std::int64_t sample, bool countKnown) {
    OggVorbis_File& file = state_->vorbisFile;
    const std::int64_t position = samplePosition();
    // The sample's link, and the sample as a granule position of it.
    std::int64_t linksSamples = 0;
    int link = 0;
    const int links = ov_streams(&file);
    while (link + 1 < links && sample >= saturatingSum(linksSamples, ov_pcm_total(&file, link))) {
        linksSamples = saturatingSum(linksSamples, ov_pcm_total(&file, link));
        ++link;
    }
    const std::int64_t linkStart = file.pcmlengths[2 * link];
    const std::int64_t granule =
        saturatingSum(saturatingDifference(sample, linksSamples), linkStart);
    // The decoder stands at most two packets after the granule position before a seek point.
    constexpr std::int64_t startSamples = 8192;
    // A link whose pages say nothing of their samples is decoded from its first page.
    static const std::vector<VorbisSeekPoint> none;
    const VorbisLink& scanned = (*state_->links)[static_cast<std::size_t>(link)];
    if (scanned.granules.sayNothing &&
        startCounted(link, linksSamples, sample, countKnown ? position : -1)) {
        return;
    }
    const std::vector<VorbisSeekPoint>& points =
        scanned.granules.sayNothing ? none : scanned.seekPoints;
    // The first link's first seek point is its first page of audio when its headers carry a granule
    // position: moved there, the decoder counts from the first sample it decodes, as from the
    // first byte. Music with samples to drop at its start starts from the first byte instead, where
    // the samples are dropped.
    const bool trimmedStart = link == 0 && state_->startTrim > 0;
    const auto first = trimmedStart && !points.empty() ? std::next(points.begin()) : points.begin();
    auto point = std::upper_bound(first, points.end(), granule,
                                  [](std::int64_t value, const VorbisSeekPoint& p) {
                                      return value < saturatingSum(p.granuleBefore, startSamples);
                                  });
    // Starts at the page of the offset, whose first sample is estimated; done when that is no
    // later than the position (going on from there decodes no more) or the start is good. Moved
    // to a byte of the first link, the decoder counts from the link's first sample until it
    // decodes a page's granule position; beyond the first page of music with samples to drop at
    // its start, it counts from the granule positions at once.
    // A seek point's page is believed only where its count agrees with the granule position
    // before it (at most two packets after it): a page after a hole, or one whose granule position
    // or the one before it lies, is not started from.
    // Once moved to try a start, the decoder no longer stands where it was.
    bool ahead = countKnown && position >= 0 && position <= sample;
    const auto startAt = [&](std::uint64_t offset, std::int64_t estimate, bool pastFirstPage,
                             bool agreeing) {
        if (ahead && estimate <= position) {
            return true;
        }
        ahead = false;
        if (ov_raw_seek(&file, static_cast<ogg_int64_t>(offset)) != 0) {
            return false;
        }
        state_->firstLinkCount.restart();
        if (pastFirstPage && file.current_link == 0) {
            state_->firstLinkCount.countFromGranules();
        }
        const std::int64_t count = countFromFirstSample();
        return ov_pcm_tell(&file) >= 0 && count <= sample &&
               (!agreeing || (count >= estimate && count <= saturatingSum(estimate, startSamples)));
    };
    for (; point != first; --point) {
        const VorbisSeekPoint& start = *std::prev(point);
        const std::int64_t intoLink = saturatingDifference(start.granuleBefore, linkStart);
        if (intoLink >= 0 &&
            startAt(start.offset, saturatingSum(linksSamples, intoLink), trimmedStart, true)) {
            return;
        }
    }
    // The link's first page (a link of one audio page has no seek point), where its samples to
    // drop at its start come first.
    const bool stays = ahead && linksSamples <= position;
    if (startAt((*state_->links)[static_cast<std::size_t>(link)].start, linksSamples, false,
                false)) {
        if (!stays) {
            trimLinkStart(link);
            state_->startsAfterLoss = scanned.granules.startLost;
        }
    } else {
        state_ = reopened();
    }
}

// A start in a link whose pages say nothing of their samples: at the last place before the sample
// that the count of its packets gives, unless the decoder stands between it and the sample
// (position, -1 when its count is not known), where going on costs less. The decoder's count is
// set from the place: its pages give it none. False when there is no such place or the decoder
// cannot move there.
bool VorbisDecoder::startCounted(int link, std::int64_t linksSamples, std::int64_t sample,
                                 std::int64_t position) {
    if (link < 0 || std::size_t(link) >= state_->countedStarts.size()) {
        return false;
    }
    const std::vector<CountedStart>& starts = state_->countedStarts[std::size_t(link)];
    const auto next = std::upper_bound(
        starts.begin(), starts.end(), saturatingDifference(sample, linksSamples),
        [](std::int64_t value, const CountedStart& start) { return value < start.sample; });
    if (next == starts.begin()) {
        return false;
    }
    const CountedStart& start = *std::prev(next);
    const std::int64_t count = saturatingSum(linksSamples, start.sample);
    if (position >= count && position <= sample) {
        return true;
    }
    OggVorbis_File& file = state_->vorbisFile;
    if (ov_raw_seek(&file, static_cast<ogg_int64_t>(start.offset)) != 0 ||
        file.current_link != link) {
        return false;
    }
    state_->firstLinkCount.restart();
    state_->startsAfterLoss = false;
    file.pcm_offset = count;
    return true;
}

void VorbisDecoder::stopWhen(const std::atomic<bool>* stop) {
    state_->stop = stop;
}

bool VorbisDecoder::stopAsked() const {
    return state_->stop != nullptr && state_->stop->load(std::memory_order_relaxed);
}

int VorbisDecoder::read(char* buffer, int bytes) {
    ReadLink link;
    return read(buffer, bytes, link);
}

int VorbisDecoder::read(char* buffer, int bytes, ReadLink& link) {
    dropStartTrim();
    return readDecoded(buffer, bytes, link);
}

// Decodes and drops the samples to drop at the music's start, which alone count below 0 (asking the
// decoder for no more than them).
void VorbisDecoder::dropStartTrim() {
    if (state_->startTrim <= 0) {
        return;
    }
    std::int64_t position = countFromFirstSample();
    while (position < 0 && ov_pcm_tell(&state_->vorbisFile) >= 0 &&
           state_->vorbisFile.current_link == 0 && dropFrames(-position, true)) {
        position = countFromFirstSample();
    }
}

int VorbisDecoder::readDecoded(char* buffer, int bytes, ReadLink& link) {
    link.skippedData = false;
    if (bytes <= 0 || state_->endedByErrors || state_->linkBroken) {
        return 0;
    }
    keepTheCountAtALinksStart();
    // A negative result is a hole or a damaged packet: the decoder has skipped it, so asking again
    // goes on behind it. Data that fails again and again is given up as the end of the music, and
    // a link the decoder cannot set up ends it at once.
    int section = 0;
    const std::int64_t before = ov_pcm_tell(&state_->vorbisFile);
    const int linkBefore = state_->vorbisFile.current_link;
    const long pageBefore = state_->vorbisFile.os.pageno;
    const ogg_int64_t offsetBefore = state_->vorbisFile.offset;
    std::optional<long> result = firstNonNegative(
        [&] {
            const long got = ov_read(&state_->vorbisFile, buffer, bytes, &section);
            if (got == OV_EBADLINK) {
                state_->linkBroken = true;
                return 0L;
            }
            if (got < 0) {
                link.skippedData = true;
            }
            return got;
        },
        maxConsecutiveErrors);
    if (!result) {
        state_->endedByErrors = true;
        return 0;
    }
    // The frames come from the decoder's current link.
    vorbis_info* info = ov_info(&state_->vorbisFile, -1);
    link.rate = info != nullptr ? info->rate : 0;
    link.channels =
        info != nullptr && info->channels > 0 ? static_cast<std::uint32_t>(info->channels) : 0;
    // The stream's next page number: a new link's stream counts from its own first page.
    const long pageAfter = state_->vorbisFile.os.pageno;
    const bool sameLink = state_->vorbisFile.current_link == linkBefore;
    // A page read that begins packets the decoder drops counts as skipped data too: its count
    // after them is not the frames it gave.
    const bool afterLoss = std::exchange(state_->startsAfterLoss, false);
    link.skippedData = link.skippedData || afterLoss || readDamagedPage(offsetBefore);
    link.pagesPassed = std::max<std::int64_t>(0, sameLink ? pageAfter - pageBefore : pageAfter);
    link.pageFrames = info != nullptr ? 255 * std::int64_t{vorbis_info_blocksize(info, 1)} / 2 : 0;
    // The decoder counts a new link's first frames on from the samples the link before it gave,
    // until a granule position of the new link sets its count: a damaged link before it (noise
    // that decodes to other lengths, a last granule position below its samples) leaves that count
    // elsewhere than the links' granule positions put the link. The count is set to the link's
    // start then (unless a granule position of the read set it already).
    link.beginsLink = !sameLink && link.channels > 0;
    link.linkStart = 0;
    if (link.beginsLink) {
        link.linkStart = linkStartOf(state_->vorbisFile.current_link);
    }
    if (link.beginsLink && state_->vorbisFile.current_link > 0) {
        const std::int64_t frames = *result / (2 * std::int64_t{link.channels});
        if (ov_pcm_tell(&state_->vorbisFile) == saturatingSum(before, frames)) {
            state_->vorbisFile.pcm_offset = saturatingSum(link.linkStart, frames);
        }
        trimLinkStart(state_->vorbisFile.current_link);
    }
    // A link whose pages say nothing of their samples counts the samples it decodes: the zeros
    // and -1 its pages carry do not move the count, but its last hole moves it by the samples
    // that hole lost.
    const int current = state_->vorbisFile.current_link;
    if (sameLink && link.channels > 0 && before >= 0 && saysNothing(current)) {
        const CountedHole& hole = state_->countedHoles[std::size_t(current)];
        const bool passed = std::uint64_t(offsetBefore) <= hole.offset &&
                            hole.offset < std::uint64_t(state_->vorbisFile.offset);
        state_->vorbisFile.pcm_offset =
            saturatingSum(saturatingSum(before, *result / (2 * std::int64_t{link.channels})),
                          passed ? hole.samples : 0);
    }
    if (state_->pendingTrim > 0 && link.channels > 0 &&
        state_->pendingTrimLink == state_->vorbisFile.current_link) {
        *result = dropLinkTrim(buffer, bytes, *result, link.channels);
    }
    if (link.channels > 0) {
        state_->firstLinkCount.afterRead(state_->vorbisFile.current_link, before,
                                         *result / (2 * std::int64_t{link.channels}),
                                         ov_pcm_tell(&state_->vorbisFile));
    }
    return static_cast<int>(*result);
}

// The decoder drops samples to fit the first granule position after it starts, from the block
// that carries it rather than from the start: given a count of its own before that block, it
// believes the granule position and drops nothing (the samples to drop at a link's start are
// dropped in read).
void VorbisDecoder::keepTheCountAtALinksStart() {
    OggVorbis_File& file = state_->vorbisFile;
    const int link = file.current_link;
    // A link whose pages say nothing of their samples keeps them all: the decoder would drop what
    // its first page's zero cuts off.
    const bool trimmed = saysNothing(link) ||
                         (link == 0 ? state_->startTrim > 0
                                    : link > 0 && std::size_t(link) < state_->linkTrims.size() &&
                                          state_->linkTrims[std::size_t(link)] > 0);
    if (trimmed && file.ready_state == INITSET && file.vd.granulepos == -1 &&
        file.vd.sequence != -1) {
        file.vd.granulepos = 0;
    }
}

// The link's samples to drop at its start come next (the decoder begins the link).
void VorbisDecoder::trimLinkStart(int link) {
    const std::vector<std::int64_t>& trims = state_->linkTrims;
    state_->pendingTrim =
        link > 0 && std::size_t(link) < trims.size() ? trims[std::size_t(link)] : 0;
    state_->pendingTrimLink = link;
}

// Drops the samples still to drop at the link's start from the frames read (got bytes), reading
// on until they are gone, and gives what follows them: the link's first samples, counted from
// the link's first sample. Returns the bytes kept in buffer.
long VorbisDecoder::dropLinkTrim(char* buffer, int bytes, long got, std::uint32_t channels) {
    OggVorbis_File& file = state_->vorbisFile;
    const int link = file.current_link;
    const long frameBytes = 2 * static_cast<long>(channels);
    int section = 0;
    for (int failures = 0; state_->pendingTrim > 0 && failures < maxConsecutiveErrors;) {
        const long frames = got / frameBytes;
        const long dropped = long(std::min<std::int64_t>(state_->pendingTrim, frames));
        std::memmove(buffer, buffer + dropped * frameBytes,
                     std::size_t((frames - dropped) * frameBytes));
        state_->pendingTrim -= dropped;
        got = (frames - dropped) * frameBytes;
        if (state_->pendingTrim == 0) {
            break;
        }
        const long want = long(std::min<std::int64_t>(bytes, state_->pendingTrim * frameBytes));
        keepTheCountAtALinksStart();
        got = ov_read(&file, buffer, int(want), &section);
        if (got == OV_EBADLINK || got == 0 || file.current_link != link) {
            // The link ends (or cannot go on) within its samples to drop: nothing of it is kept.
            state_->linkBroken = state_->linkBroken || got == OV_EBADLINK;
            state_->pendingTrim = 0;
            return 0;
        }
        failures = got < 0 ? failures + 1 : 0;
        got = std::max(got, 0L);
    }
    state_->pendingTrim = 0;
    if (got == 0) {
        keepTheCountAtALinksStart();
        got = std::max(0L, long(ov_read(&file, buffer, bytes, &section)));
        if (file.current_link != link) {
            return 0;
        }
    }
    file.pcm_offset = saturatingSum(linkStartOf(link), got / frameBytes);
    return got;
}

// Whether a page the decoder read since it stood at offset begins packets it drops (the pages
// read lie from there to where it stands now).
bool VorbisDecoder::readDamagedPage(std::int64_t offset) const {
    const OggVorbis_File& file = state_->vorbisFile;
    const int link = file.current_link;
    if (link < 0 || std::size_t(link) >= state_->links->size() || file.offset <= offset) {
        return false;
    }
    const std::vector<std::uint64_t>& damaged =
        (*state_->links)[std::size_t(link)].granules.pagesWithUndecodablePackets;
    const auto page = std::lower_bound(damaged.begin(), damaged.end(), std::uint64_t(offset));
    return page != damaged.end() && *page < std::uint64_t(file.offset);
}

// The first sample of the link, counted as samplePosition counts: the samples of the links before.
bool VorbisDecoder::saysNothing(int link) const {
    return link >= 0 && std::size_t(link) < state_->links->size() &&
           (*state_->links)[std::size_t(link)].granules.sayNothing;
}

std::int64_t VorbisDecoder::linkStartOf(int link) {
    std::int64_t start = 0;
    for (int earlier = 0; earlier < link; ++earlier) {
        start = saturatingSum(start, ov_pcm_total(&state_->vorbisFile, earlier));
    }
    return start;
}

std::int64_t VorbisDecoder::samplePosition() {
    // Before the samples to drop at the start have gone, the first sample heard is next.
    return ov_pcm_tell(&state_->vorbisFile) < 0 ? -1
                                                : std::max<std::int64_t>(0, countFromFirstSample());
}

std::int64_t VorbisDecoder::countFromFirstSample() {
    return state_->firstLinkCount.fromFirstSample(state_->vorbisFile.current_link,
                                                  ov_pcm_tell(&state_->vorbisFile));
}

std::int64_t VorbisDecoder::totalSamples() {
    const ogg_int64_t total = ov_pcm_total(&state_->vorbisFile, -1);
    return total < 0 ? 0 : total;
}

std::int64_t VorbisDecoder::sampleOfTimeMs(std::uint64_t ms) {
    return sampleOfTime(state_->vorbisFile, toDecoderTime(ms)).value_or(-1);
}

std::uint64_t VorbisDecoder::timeOfSampleMs(std::int64_t sample) {
    return sample < 0 ? 0 : timeOfSample(state_->vorbisFile, sample);
}

std::int64_t VorbisDecoder::mostSamplesPerSecond() {
    std::int64_t most = 0;
    const int links = ov_streams(&state_->vorbisFile);
    for (int link = 0; link < links; ++link) {
        const vorbis_info* info = ov_info(&state_->vorbisFile, link);
        if (info != nullptr && info->rate > 0 && info->channels > 0)
            most = std::max<std::int64_t>(most, std::int64_t{info->rate} * info->channels);
    }
    return most;
}

std::int64_t VorbisDecoder::mostPageFrames() {
    std::int64_t most = 0;
    const int links = ov_streams(&state_->vorbisFile);
    for (int link = 0; link < links; ++link) {
        vorbis_info* info = ov_info(&state_->vorbisFile, link);
        if (info != nullptr) {
            most = std::max<std::int64_t>(most,
                                          255 * std::int64_t{vorbis_info_blocksize(info, 1)} / 2);
        }
    }
    return most;
}

bool VorbisDecoder::stoppedShort() {
    return (state_->endedByErrors || state_->linkBroken) && samplePosition() < totalSamples();
}

std::optional<VorbisDecoder::LinkSpan> VorbisDecoder::linkAt(std::int64_t sample) {
    OggVorbis_File& file = state_->vorbisFile;
    std::int64_t start = 0;
    for (int link = 0; link < ov_streams(&file) && sample >= 0; ++link) {
        const ogg_int64_t samples = ov_pcm_total(&file, link);
        const vorbis_info* info = ov_info(&file, link);
        if (samples < 0 || info == nullptr || info->rate <= 0) {
            return std::nullopt;
        }
        const std::int64_t end = saturatingSum(start, samples);
        if (sample < end) {
            return LinkSpan{start, end, info->rate};
        }
        start = end;
    }
    return std::nullopt;
}

void VorbisDecoder::moveToLinkAfter(std::int64_t sample) {
    static const char* const failure = "vorbis: ov_raw_seek() failed";
    OggVorbis_File& file = state_->vorbisFile;
    std::int64_t end = 0;
    std::size_t next = 0;
    for (const int links = ov_streams(&file); next < std::size_t(links) && end <= sample; ++next) {
        end = saturatingSum(end, ov_pcm_total(&file, int(next)));
    }
    if (state_->linkBroken || end <= sample || next >= state_->links->size()) {
        throw std::runtime_error(failure);
    }
    requireSuccess(ov_raw_seek(&file, static_cast<ogg_int64_t>((*state_->links)[next].start)),
                   failure);
    trimLinkStart(int(next));
    state_->firstLinkCount.restart();
    state_->endedByErrors = false;
}

} // namespace Kyed
