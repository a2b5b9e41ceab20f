/*
 * Parses the chunks of a RIFF WAVE sound held in memory and reduces its samples to peaks for
 * drawing. ReadWave takes the format fields from the format chunk and stops at the first data
 * chunk, storing only an offset and a length into the caller's bytes. WaveformPeaks must therefore
 * be given the same bytes again, and its reads rely on the checks ReadWave made on block size and
 * data length. A refused sound carries only its error text.
 */
#include "ui/WaveSound.h"

#include <algorithm>
#include <cstdio>

namespace quarvel::ui {

namespace {

// Reads a little-endian number from its last byte down: 22 56 00 00 in hex gives 0x5622, which is
// 22050. The caller makes sure that all the bytes lie within b.
uint32_t Le(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

constexpr size_t kChunkHeader = 8;
constexpr size_t kShortestFormat = 16;

std::string FormatName(int tag) {
  switch (tag) {
    case 1:
      return "PCM";
    case 2:
      return "Microsoft ADPCM";
    case 3:
      return "IEEE float";
    case 6:
      return "A-law";
    case 7:
      return "\xc2\xb5-law";
    case 0x11:
      return "IMA ADPCM";
    case 0x55:
      return "MPEG layer 3";
    case 0xFFFE:
      return "Extensible";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "Format 0x%04X", static_cast<unsigned>(tag));
      return text;
    }
  }
}

// Starts from a fresh WaveSound, so fields already read are dropped and Decodable() is false.
WaveSound Refused(std::string why) {
  WaveSound sound;
  sound.error = std::move(why);
  return sound;
}

void ReadFormat(std::string_view b, size_t at, WaveSound& sound) {
  sound.formatTag = static_cast<int>(Le(b, at, 2));
  sound.channels = static_cast<int>(Le(b, at + 2, 2));
  // Clearing the top bit keeps the rate from turning negative as an int.
  sound.sampleRate = static_cast<int>(Le(b, at + 4, 4) & 0x7FFFFFFF);
  sound.byteRate = Le(b, at + 8, 4);
  sound.blockAlign = static_cast<int>(Le(b, at + 12, 2));
  sound.bitsPerSample = static_cast<int>(Le(b, at + 14, 2));
}

// A PCM sample, from -1 to 1: 8-bit samples are unsigned, 16-bit ones signed.
float SampleAt(const unsigned char* p, int bits) {
  // The value 0 gives -1, 128 gives 0 and 255 gives 127/128, just under 1.
  if (bits == 8) return (static_cast<int>(p[0]) - 128) / 128.0f;
  return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
}

}  // namespace

// A PCM block holds one sample of each channel: 88200 bytes in blocks of 4 are 22050 frames. A
// compressed block packs many samples, so its blocks are not counted as frames.
uint64_t WaveSound::FrameCount() const {
  if (!Decodable() || blockAlign == 0) return 0;
  return dataSize / static_cast<size_t>(blockAlign);
}

double WaveSound::Seconds() const {
  if (Decodable() && sampleRate > 0) return static_cast<double>(FrameCount()) / sampleRate;
  // Other formats are timed by the header's byte rate, and a rate of 0 gives 0 seconds instead of
  // a division by zero.
  return byteRate > 0 ? static_cast<double>(dataSize) / byteRate : 0;
}

std::string WaveSound::Describe() const {
  char text[160];
  const char* layout = channels == 1 ? "mono" : channels == 2 ? "stereo" : nullptr;
  std::string channelText = layout ? layout : std::to_string(channels) + " channels";
  std::snprintf(text, sizeof text, "%s, %d-bit, %s, %d Hz, %.2f s", FormatName(formatTag).c_str(),
                bitsPerSample, channelText.c_str(), sampleRate, Seconds());
  return text;
}

WaveSound ReadWave(std::string_view b) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
    return Refused("Not a RIFF WAVE sound");
  WaveSound sound;
  bool haveFormat = false;
  size_t at = 12;
  // The walk never moves at past b.size(), so this subtraction cannot wrap.
  while (b.size() - at >= kChunkHeader) {
    const std::string_view id = b.substr(at, 4);
    const uint64_t size = Le(b, at + 4, 4);
    const size_t body = at + kChunkHeader;
    const size_t available = b.size() - body;
    if (id == "fmt ") {
      if (size < kShortestFormat || available < kShortestFormat)
        return Refused("The sound's format chunk is cut short");
      ReadFormat(b, body, sound);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Refused("The sound has no format chunk before its data");
      // Must come before the remainder below, which divides by the block size.
      if (sound.channels == 0 || sound.sampleRate == 0 || sound.blockAlign == 0)
        return Refused("The sound's format chunk gives no channels, rate or block size");
      sound.dataOffset = body;
      sound.cutShort = size > available;
      // Clips the claimed size to what is there, then drops a partial last block: 103 bytes
      // claimed, 200 available and blocks of 4 give 100.
      const size_t bytes = static_cast<size_t>(std::min<uint64_t>(size, available));
      sound.dataSize = bytes - bytes % static_cast<size_t>(sound.blockAlign);
      // Each channel's sample must fit in the block, or WaveformPeaks could read past the data:
      // 16-bit stereo needs 4 bytes.
      if (sound.Decodable() && sound.blockAlign < sound.channels * (sound.bitsPerSample / 8))
        return Refused("The sound's block size is too small for its channels");
      return sound;
    }
    // Chunks are padded to an even size.
    const uint64_t next = body + size + (size & 1);
    if (next > b.size()) break;
    at = static_cast<size_t>(next);
  }
  return Refused(haveFormat ? "The sound has no data chunk" : "The sound has no format chunk");
}

std::vector<std::vector<Peak>> WaveformPeaks(const WaveSound& sound, std::string_view bytes,
                                             int columns) {
  const uint64_t frames = sound.FrameCount();
  if (!sound.error.empty() || frames == 0 || columns <= 0) return {};
  std::vector<std::vector<Peak>> peaks(static_cast<size_t>(sound.channels),
                                       std::vector<Peak>(static_cast<size_t>(columns)));
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + sound.dataOffset);
  const int sampleBytes = sound.bitsPerSample / 8;
  for (int column = 0; column < columns; ++column) {
    // Ten frames over 4 columns split into 0-2, 2-5, 5-7 and 7-10, ends excluded. With 3 frames
    // over 6 columns, the first + 1 below keeps a stretch from being empty, and each frame fills
    // two columns.
    const uint64_t first = frames * static_cast<uint64_t>(column) / static_cast<uint64_t>(columns);
    const uint64_t end = std::max(
        first + 1, frames * static_cast<uint64_t>(column + 1) / static_cast<uint64_t>(columns));
    for (int channel = 0; channel < sound.channels; ++channel) {
      Peak& peak = peaks[static_cast<size_t>(channel)][static_cast<size_t>(column)];
      // Starts inverted, so that the first sample replaces both limits.
      peak.low = 1;
      peak.high = -1;
      for (uint64_t frame = first; frame < end; ++frame) {
        const float v = SampleAt(data + frame * static_cast<uint64_t>(sound.blockAlign) +
                                     static_cast<uint64_t>(channel * sampleBytes),
                                 sound.bitsPerSample);
        peak.low = std::min(peak.low, v);
        peak.high = std::max(peak.high, v);
      }
    }
  }
  return peaks;
}

}  // namespace quarvel::ui
