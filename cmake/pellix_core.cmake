# The program's version as project() in the top CMakeLists.txt of `root` gives it, for a project
# of its own (the fuzz targets) that builds the core without being that project.
function(pellix_read_version root out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/CMakeLists.txt)
  file(STRINGS ${root}/CMakeLists.txt project_line REGEX "^project\\(pellix VERSION ")
  if(NOT project_line MATCHES "VERSION ([0-9]+(\\.[0-9]+)*)")
    message(FATAL_ERROR "No project(pellix VERSION ...) line in ${root}/CMakeLists.txt")
  endif()
  set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The core library: every unit under modules/ except the window application's, with the
# packages it uses, and the version header written from modules/version.hpp.in with `version`;
# the units of modules/base/ make the library `target`_base, which `target` links.
# A macro, so the packages' imported targets belong to the calling folder.
macro(pellix_add_core_library target root version)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  find_package(LibXml2 REQUIRED)
  find_package(ICU REQUIRED COMPONENTS uc i18n)
  find_package(nlohmann_json 3.11 REQUIRED)
  find_package(yaml-cpp REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(fmt REQUIRED)
  find_package(Threads REQUIRED)

  # The floor under the core: the units of modules/base/, which know nothing of titles or
  # settings. A library of its own, so that the linker refuses a base unit that calls upward.
  file(GLOB PELLIX_BASE_SOURCES CONFIGURE_DEPENDS ${root}/modules/base/*.cpp)
  add_library(${target}_base STATIC ${PELLIX_BASE_SOURCES})
  target_include_directories(${target}_base PUBLIC ${root})
  pellix_dependency_set(${target}_base_libraries "PkgConfig::PCRE2;ICU::i18n;ICU::uc" "pcre2-8;icui18n;icuuc;icudata")
  target_link_libraries(${target}_base PUBLIC
    "$<IF:$<BOOL:$<TARGET_PROPERTY:PELLIX_STATIC_LIBRARIES>>,${target}_base_libraries_static,${target}_base_libraries_shared>"
    Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${target}_base PUBLIC PCRE2_CODE_UNIT_WIDTH=8)

  file(GLOB_RECURSE PELLIX_CORE_SOURCES CONFIGURE_DEPENDS ${root}/modules/*.cpp)
  list(FILTER PELLIX_CORE_SOURCES EXCLUDE REGEX "/modules/(gui|base)/")
  add_library(${target} STATIC ${PELLIX_CORE_SOURCES})
  set(PELLIX_VERSION ${version})
  configure_file(${root}/modules/version.hpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/modules/version.hpp @ONLY)
  target_include_directories(${target} PUBLIC ${root} ${CMAKE_CURRENT_BINARY_DIR}/generated)
  pellix_dependency_set(${target}_libraries "LibXml2::LibXml2;yaml-cpp" "xml2;yaml-cpp;z;lzma")
  target_link_libraries(${target} PUBLIC
    "$<IF:$<BOOL:$<TARGET_PROPERTY:PELLIX_STATIC_LIBRARIES>>,${target}_libraries_static,${target}_libraries_shared>"
    ${target}_base nlohmann_json::nlohmann_json fmt::fmt-header-only Threads::Threads ${CMAKE_DL_LIBS})
  # libcurl and libcrypto are opened on first use (modules/lazy_libraries.cpp): only their
  # headers are needed here, and the names under which the loader finds them.
  target_include_directories(${target} PUBLIC ${CURL_INCLUDE_DIRS} ${OPENSSL_INCLUDE_DIR})
  pellix_soname(PELLIX_CURL_SONAME "${CURL_LIBRARIES}" libcurl.so.4)
  pellix_soname(PELLIX_CRYPTO_SONAME "${OPENSSL_CRYPTO_LIBRARY}" libcrypto.so.3)
  target_compile_definitions(${target} PUBLIC PCRE2_CODE_UNIT_WIDTH=8
    PELLIX_CURL_SONAME="${PELLIX_CURL_SONAME}" PELLIX_CRYPTO_SONAME="${PELLIX_CRYPTO_SONAME}")
endmacro()

# Makes the interface libraries `name`_shared, which links the imported targets `shared`, and
# `name`_static, which links the static archives of the libraries `static` (names without "lib"
# and ".a") in that order when the system has every one of them, else the shared targets too.
# Both carry the include folders and definitions of `shared`. A program linked with the core
# takes the static archives when its property PELLIX_STATIC_LIBRARIES is true (see
# pellix_link_statically).
function(pellix_dependency_set name shared static)
  add_library(${name}_shared INTERFACE)
  target_link_libraries(${name}_shared INTERFACE ${shared})
  add_library(${name}_static INTERFACE)
  set(archives "")
  foreach(library ${static})
    find_library(PELLIX_STATIC_${library} NAMES lib${library}.a)
    if(NOT PELLIX_STATIC_${library})
      message(STATUS "lib${library}.a not found: the command line links the shared libraries of ${name}")
      set(archives "")
      break()
    endif()
    list(APPEND archives ${PELLIX_STATIC_${library}})
  endforeach()
  if(archives)
    target_link_libraries(${name}_static INTERFACE ${archives})
    foreach(imported ${shared})
      target_include_directories(${name}_static INTERFACE $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name}_static INTERFACE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
  else()
    target_link_libraries(${name}_static INTERFACE ${shared})
  endif()
endfunction()

# Links the program `target` with the static archives of the core's libraries and of the C++
# run-time: it then loads only the C library at start, and none of the relocations and page
# faults of a dozen shared libraries. Only for a program that loads no shared library that
# brings the C++ run-time or those libraries itself (a Qt program does).
function(pellix_link_statically target)
  set_target_properties(${target} PROPERTIES PELLIX_STATIC_LIBRARIES ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  target_link_libraries(${target} PRIVATE m)
endfunction()

# Sets `out` to the SONAME recorded in the shared library `library` (the name the loader looks
# for), or to `fallback` when it cannot be read.
function(pellix_soname out library fallback)
  set(soname "${fallback}")
  find_program(PELLIX_OBJDUMP NAMES objdump)
  list(GET library 0 first)
  if(PELLIX_OBJDUMP AND EXISTS "${first}")
    execute_process(COMMAND "${PELLIX_OBJDUMP}" -p "${first}" OUTPUT_VARIABLE dump ERROR_QUIET)
    if(dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
      set(soname "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${soname}" PARENT_SCOPE)
endfunction()
