# The web build (preset "web", cmake/web-toolchain.cmake): flags every target of the page needs.
# Each one is here for a reason the browser or the toolchain gives:
#   -mtail-call    the engine's routines hand over from one coroutine to the next by a tail call
#                  (symmetric transfer); without wasm tail calls each hand-over would grow the
#                  stack. Phones' browsers have them since 2023 (Chrome 112, Safari 18.2).
#   -fno-optimize-sibling-calls
#                  only the coroutines' own hand-overs are tail calls. Clang 14 turns an ordinary
#                  `return f(x)` into a wasm tail call even when x is a struct passed by value,
#                  whose copy lives in the caller's stack frame that the tail call gives up: the
#                  callee then reads freed stack (every coloured button of the art kit came out
#                  black). The coroutines' transfers are marked must-tail and stay tail calls.
#   -fexceptions   the JSON tables, the preference file and the backend report bad input by
#                  exceptions that the game catches; the toolchain ignores catches by default.
#   -msimd128      WebAssembly SIMD: the software drawing path blends four pixels at a time
#                  (engine/sdl/pixel_blend.cpp). Every browser with tail calls has it (Chrome
#                  91, Safari 16.4, Firefox 89), so it asks no newer browser of the page.
#   -sUSE_SDL=0    the toolchain's own SDL 1 headers and JavaScript stay out: the page links
#                  SDL2 built from Debian's source, and its headers must be the ones found.
#   web/include    small headers the toolchain's libc++ lacks (see each file); clang 14 then
#                  finds the coroutine traits in std::experimental and says that this will go
#                  in clang 15, which is true and harmless here.
add_compile_options(-mtail-call -fno-optimize-sibling-calls -msimd128 -fexceptions -sUSE_SDL=0
                    -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call -msimd128 -fexceptions -sUSE_SDL=0)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/include)

# The face every text is drawn with goes into the page's data from Debian's fonts-vlgothic
# (its licence lets it travel with the game), at this path of the page's file system.
set(PA_WEB_FONT_FILE /fonts/VL-PGothic-Regular.ttf)
find_file(PA_WEB_FONT_SOURCE VL-PGothic-Regular.ttf PATHS /usr/share/fonts/truetype/vlgothic
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
