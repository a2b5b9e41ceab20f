// Chooses the view that shows an entry: by the type in its name, and by its first
// bytes where the type says nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::ui {

enum class EntryKind { Picture, Sound, Text, Binary };

// The largest entry shown as text; a larger one is shown in the hex view, which opens at
// once whatever the size.
inline constexpr size_t kMostTextBytes = 32u << 20;

// Entries of the types .tga, .wav and .txt, and of the picture types Qt reads (.bmp, .png, .jpg and
// so on), are known by their type. An entry of any other type is a sound when it starts as a RIFF
// WAVE file, and a picture when Qt knows its first bytes. It is text when its first 64 KiB hold no
// control bytes other than tab, line ends, form feed and end-of-file, because the game's scripts
// are text files with extensions of their own. Anything else is binary.
EntryKind EntryKindOf(std::string_view name, std::string_view bytes);

// True when the first 64 KiB of bytes are text as above; false for no bytes.
bool LooksLikeText(std::string_view bytes);

}  // namespace quarvel::ui
