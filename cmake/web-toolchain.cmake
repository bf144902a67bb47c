# Cross-compiles the game to WebAssembly with the machine's Emscripten (Debian's emscripten
# package) against the libraries tools/setup.d/web builds from Debian's sources into the web
# cache (cmake/WebCache.cmake).
find_program(PA_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${PA_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE PA_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${PA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/WebCache.cmake)
set(PA_WEB_SYSROOT ${PA_WEB_CACHE}/sysroot)
if(NOT EXISTS ${PA_WEB_SYSROOT}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${PA_WEB_SYSROOT}: run tools/setup first")
endif()
# Ahead of Emscripten's own sysroot, whose SDL2 package would pull its "ports" SDL2, which
# downloads at build time.
list(PREPEND CMAKE_FIND_ROOT_PATH ${PA_WEB_SYSROOT})
list(PREPEND CMAKE_PREFIX_PATH ${PA_WEB_SYSROOT})
set(SDL2_DIR ${PA_WEB_SYSROOT}/lib/cmake/SDL2 CACHE PATH "SDL2 built from Debian's source")
set(ENV{PKG_CONFIG_LIBDIR} ${PA_WEB_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Emscripten's JavaScript passes load Debian's node-acorn from Debian's module folder, which
# Debian's nodejs searches and a Node.js of another origin first on the PATH does not.
set(PA_WEB_NODE_PATH /usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PA_WEB_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PA_WEB_NODE_PATH})
