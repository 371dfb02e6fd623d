# The program in the browser, built with emscripten (make web): the layers of the
# interactive program and the browser's front end, in one page with its script
# and its WebAssembly.  Nothing here downloads: Eigen's and the JSON library's
# headers come from the Debian packages, and the page stores its files in the
# browser (IndexedDB).

# The program's ends unwind by exception, and the waits for a key yield to the
# browser by Asyncify: both must be on in every object.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_path(TRUSS_EIGEN_INCLUDE Eigen/SparseCholesky PATHS /usr/include/eigen3 NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
add_library(truss_eigen INTERFACE)
target_include_directories(truss_eigen SYSTEM INTERFACE ${TRUSS_EIGEN_INCLUDE})
# The JSON library's headers are in /usr/include itself, which must not be an
# include folder here (its C library would hide the browser's): a folder in the
# build holds a link to theirs alone.
find_path(TRUSS_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(TRUSS_NLOHMANN_JSON_LINKED ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${TRUSS_NLOHMANN_JSON_LINKED})
file(CREATE_LINK ${TRUSS_NLOHMANN_JSON_INCLUDE}/nlohmann ${TRUSS_NLOHMANN_JSON_LINKED}/nlohmann
     SYMBOLIC)
add_library(truss_nlohmann_json INTERFACE)
target_include_directories(truss_nlohmann_json SYSTEM INTERFACE ${TRUSS_NLOHMANN_JSON_LINKED})

# The layers of the interactive program and the browser's front end: neither
# truss-solve's report (nor with it the public face) nor the SDL window.  Of the
# console the screen's PNG (truss-play's) is not part of the page, nor are the
# JSON models (their reader and writer, the shortest number text), since the
# page's standard library has no floating-point to_chars.
truss_layers(LEAVE_OUT_LAYERS report platform/sdl
             LEAVE_OUT console/screen_dump.cpp base/json_number.cpp model/json_document.cpp
                       model/json_values.cpp model/model_reader.cpp model/model_cases_reader.cpp
                       model/model_writer.cpp)
target_link_libraries(truss_model PUBLIC truss_nlohmann_json)
target_link_libraries(truss_engine PUBLIC truss_eigen)

set(TRUSS_WEB_DIR ${CMAKE_BINARY_DIR}/web)
file(GLOB TRUSS_WEB_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.kce)
set(TRUSS_WEB_PAGE ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
                   ${CMAKE_SOURCE_DIR}/web/page.css)

add_executable(truss tools/truss_web_main.cpp)
target_link_libraries(truss PRIVATE truss_program truss_platform_web)
truss_target_options(truss)
set_target_properties(truss PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TRUSS_WEB_DIR} SUFFIX .js)
target_link_options(
  truss PRIVATE
  -sASYNCIFY
  # Room for the call stack of a stage waiting for a key, unwound while it waits.
  -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=2147483648
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS
  -lidbfs.js
  --pre-js ${CMAKE_SOURCE_DIR}/web/storage.js)
# The example structures, which the first start puts into the browser's folder.
foreach(example ${TRUSS_WEB_EXAMPLES})
  get_filename_component(name ${example} NAME)
  target_link_options(truss PRIVATE "SHELL:--embed-file ${example}@/examples/${name}")
endforeach()
set_property(TARGET truss APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/storage.js
                                                       ${TRUSS_WEB_EXAMPLES})

# The page beside the program, with the program's icon.
add_custom_target(truss_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TRUSS_WEB_PAGE} ${TRUSS_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/doc/icons/truss.svg
          ${TRUSS_WEB_DIR}/icon.svg
  DEPENDS ${TRUSS_WEB_PAGE} ${CMAKE_SOURCE_DIR}/doc/icons/truss.svg)
add_dependencies(truss truss_web_page)
