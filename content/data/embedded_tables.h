#pragma once

#include <string_view>

namespace pa::content {

// The JSON tables of this folder as they were when the program was built.
std::string_view EmbeddedItemsJson();
std::string_view EmbeddedPandoraJson();

}  // namespace pa::content
