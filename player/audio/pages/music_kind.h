#pragma once
// What a music file holds when the Vorbis decoder finds no Vorbis stream in it, told from its first
// bytes, so that a refusal names it: another format (Opus, FLAC or Speex in Ogg, Theora video
// alone, FLAC, WAV, MP3, MPEG layer I and II audio, Matroska and WebM with the codec they carry), a
// file too short to be music, or an Ogg page of a Vorbis identification
// header whose checksum fails (damage, named as the damage of the other header pages is).

#include <cstddef>
#include <string>

namespace Kyed {

// Bytes a file's kind is told from: its first page, at the most.
constexpr std::size_t musicKindBytes = 65307;

// The refusal's text ("vorbis: the file holds Opus; the player plays Vorbis", "vorbis: the file
// holds 1 byte; too short for Ogg Vorbis", "vorbis: Invalid Ogg data: the page of a Vorbis
// stream's identification header is damaged"), or "" when the bytes (the file's first bytes, of
// size at most musicKindBytes; fewer when the file is shorter, fileSize in all) show nothing known.
std::string musicKindRefusal(const char* bytes, std::size_t size, std::size_t fileSize);

} // namespace Kyed
