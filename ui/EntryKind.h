// Which view shows an entry: by its name's type, and by its first bytes where the type
// says nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::ui {

enum class EntryKind { Picture, Sound, Text, Binary };

// The largest entry shown as text; a larger one is shown in the hex view, which opens at
// once whatever the size.
inline constexpr size_t kMostTextBytes = 32u << 20;

// .tga, .wav and .txt by their type, and the picture types Qt reads (.bmp, .png, .jpg and
// so on). An entry of any other type is a sound when it starts as a RIFF WAVE file, a
// picture when Qt knows its first bytes, and text when its first 64 KiB hold no control
// bytes but tab, line ends, form feed and end-of-file: the game's script types are text
// files of their own extensions. Anything else is binary.
EntryKind EntryKindOf(std::string_view name, std::string_view bytes);

// True when the first 64 KiB of bytes are text as above; false for no bytes.
bool LooksLikeText(std::string_view bytes);

}  // namespace quarvel::ui
