// Conversion between our UTF-8 text and the system's single-/double-byte code
// page, used wherever text crosses into files or the controller in that form
// (port names in the settings file, device names, file names on the device).
//
// The controllers and files come from Chinese Windows installations, so on
// platforms without such a code page GB18030 (a superset of GBK/CP936 and of
// ASCII) stands in for it; on Windows the active ANSI code page is used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lasmira {

// UTF-8 -> code page bytes. Characters the code page cannot hold are replaced
// by the converter's substitute byte.
std::string toSystemCodePage(std::string_view utf8);

// Code page bytes -> UTF-8. Invalid sequences, and one cut off at the end,
// become U+FFFD.
std::string fromSystemCodePage(std::string_view bytes);

// Encodes into exactly `width` bytes, padded with blanks. A character whose
// bytes do not all fit is dropped rather than split.
std::string toFixedCodePageField(std::string_view utf8, std::size_t width);

// Decodes a fixed field, dropping the trailing blanks and NULs that pad it.
std::string fromFixedCodePageField(std::string_view bytes);

}  // namespace lasmira
