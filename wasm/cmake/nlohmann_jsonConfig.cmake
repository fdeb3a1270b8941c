# The JSON library for the Emscripten build: the host's header-only copy, seen through a
# folder that holds nothing but it, so no other host header can shadow the sysroot's.
set(_pw_json_include ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${_pw_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_pw_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_pw_json_include}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_pw_json_include})
endif()
set(nlohmann_json_FOUND TRUE)
