// spdlog formats through fmt 9, whose format.h lets every file that logs instantiate and
// optimise the whole formatting engine again, seconds of compile time per file. The shared
// libfmt already carries that instantiation (fmt 10 declares it this way itself).
#pragma once

#include <fmt/format.h>

#if FMT_VERSION >= 90000 && FMT_VERSION < 100000 && !defined(FMT_HEADER_ONLY)
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                              basic_format_args<FMT_BUFFER_CONTEXT(char)>,
                                              locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
#endif
