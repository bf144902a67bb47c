# PA_WEB_CACHE: the folder tools/setup.d/web fills (the web libraries, the browser tests'
# driver): $PA_WEB_CACHE, else ${XDG_CACHE_HOME:-$HOME/.cache}/pandora-arena/web. Kept from the
# first configuration, so that a later one (a build regenerating itself) finds the same folder
# whatever its environment says.
if(NOT PA_WEB_CACHE)
  if(DEFINED ENV{PA_WEB_CACHE})
    set(cache $ENV{PA_WEB_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache $ENV{XDG_CACHE_HOME}/pandora-arena/web)
  else()
    set(cache $ENV{HOME}/.cache/pandora-arena/web)
  endif()
  set(PA_WEB_CACHE ${cache} CACHE PATH "The web client's cache (tools/setup.d/web)")
endif()
