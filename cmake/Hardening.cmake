# Debian's hardening flags for every build with optimisation (all but Debug), as dpkg-buildflags
# gives them with hardening=+all: fortified functions, the stack protector, read-only
# relocations bound at start-up (RELRO, BIND_NOW) and position-independent executables. Only the
# hardening flags are taken: the build type keeps its own optimisation and debug information.
# The sanitizer and fuzz builds go without them, as FORTIFY would hide faults from the sanitizers.

set(quarvel_hardening_compile
    -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2)
set(quarvel_hardening_link -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(quarvel_hardening_compile)
  set(quarvel_hardening_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The optimisation, debug information and path mapping belong to the build type.
    list(FILTER flags EXCLUDE REGEX "^-(O|g|ffile-prefix-map|fdebug-prefix-map)")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND quarvel_hardening_link ${flags})
    else()
      list(APPEND quarvel_hardening_compile ${flags})
    endif()
  endforeach()
endif()

set(quarvel_optimised "$<NOT:$<CONFIG:Debug>>")
foreach(flag IN LISTS quarvel_hardening_compile)
  add_compile_options("$<${quarvel_optimised}:${flag}>")
endforeach()
foreach(flag IN LISTS quarvel_hardening_link)
  add_link_options("$<${quarvel_optimised}:${flag}>")
endforeach()
# PIE: position-independent code compiled and linked as such.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening (all but Debug): ${quarvel_hardening_compile} ${quarvel_hardening_link}")
