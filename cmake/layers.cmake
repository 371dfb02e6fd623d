# The layers of src/ as src/layers.txt lists them, lowest first: each folder is
# a static library (truss_base, truss_console, ..., truss_platform_sdl) that
# links the layers the list says it may use.  Sources are found by glob, so a
# new module needs no edit here, and a new layer is a new line of the list.
#
# The sources include the program's headers by their path in src/ ("engine/
# analyse.h"), and a layer's include folder holds only the folders of the layers
# it may use: layer-include/engine in the build folder has the links base,
# model and engine to those of src/, layer-include/platform_sdl has base,
# console and platform/sdl.  An include of a layer above, quoted or in angle
# brackets, is then a file that is not found, and the build stops there.  (A
# quoted include is looked for beside the including file first, where no layer
# has a folder of another layer's name.)  The headers are compiled alone too, so
# that this holds for a header that none of its layer's sources includes.  A
# program or test gets the include folders of the layers it links.
#
#   truss_layers([LEAVE_OUT_LAYERS folder...] [LEAVE_OUT folder/file.cpp...])
#
# builds every layer but those of LEAVE_OUT_LAYERS, those whose folder does not
# exist (yet), and those that use a layer left out; the sources named by
# LEAVE_OUT are not built.  TRUSS_LAYERS is then the folders of the layers built.
# The external libraries each layer links are added to its target afterwards.

set(TRUSS_LAYER_TABLE ${CMAKE_SOURCE_DIR}/src/layers.txt)

# The library of the layer in `folder`.
function(truss_layer_target folder out)
  string(REPLACE "/" "_" id "${folder}")
  set(${out} truss_${id} PARENT_SCOPE)
endfunction()

# Reads the list into TRUSS_LAYER_FOLDERS (lowest first) and, for each folder F,
# TRUSS_LAYER_USES_F; stops the configuration at a line that breaks the rules.
function(truss_read_layer_table)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                           ${TRUSS_LAYER_TABLE})
  file(STRINGS ${TRUSS_LAYER_TABLE} lines)
  set(folders "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([a-z0-9_]+(/[a-z0-9_]+)*)[ \t]*:([a-z0-9_/, \t]*)$")
      message(FATAL_ERROR "${TRUSS_LAYER_TABLE}: not a layer's line: ${line}")
    endif()
    set(folder ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[^ \t,]+" uses "${CMAKE_MATCH_3}")
    if(folder IN_LIST folders)
      message(FATAL_ERROR "${TRUSS_LAYER_TABLE}: the layer ${folder} twice")
    endif()
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST folders)
        message(FATAL_ERROR "${TRUSS_LAYER_TABLE}: ${folder} uses ${used}, which is no layer "
                            "listed before it")
      endif()
      foreach(below IN LISTS TRUSS_LAYER_USES_${used})
        if(NOT below IN_LIST uses)
          message(FATAL_ERROR "${TRUSS_LAYER_TABLE}: ${folder} uses ${used}, which uses ${below}, "
                              "so ${folder} must list ${below} too")
        endif()
      endforeach()
    endforeach()
    list(APPEND folders ${folder})
    set(TRUSS_LAYER_USES_${folder} ${uses})
    set(TRUSS_LAYER_USES_${folder} ${uses} PARENT_SCOPE)
  endforeach()
  set(TRUSS_LAYER_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

# One layer's library.
function(truss_layer folder uses leave_out)
  truss_layer_target(${folder} name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS leave_out)
    get_filename_component(file_folder ${file} DIRECTORY)
    if(file_folder STREQUAL folder)
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${file})
    endif()
  endforeach()
  # Made anew at each configuration, so that a use taken out of the list goes.
  # (The removal takes the links, not what they point to.)
  string(REPLACE "/" "_" id "${folder}")
  set(root ${CMAKE_BINARY_DIR}/layer-include/${id})
  file(REMOVE_RECURSE ${root})
  foreach(visible IN LISTS uses ITEMS ${folder})
    get_filename_component(parent ${root}/${visible} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${visible} ${root}/${visible} SYMBOLIC)
  endforeach()
  add_library(${name} STATIC ${sources})
  # Installed, the headers of the layers are in one folder (include/truss/base,
  # include/truss/model, ...).
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/truss>)
  foreach(used IN LISTS uses)
    truss_layer_target(${used} used_name)
    target_link_libraries(${name} PUBLIC ${used_name})
  endforeach()
  truss_target_options(${name})

  # Each header compiled alone as the layer's sources are (the objects of
  # truss_LAYER_headers, linked into nothing): an include in a header that no
  # source of the layer includes is held to the layer's uses as well, and every
  # header brings what it needs.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  set(alone "")
  foreach(header IN LISTS headers)
    get_filename_component(header_name ${header} NAME)
    set(source ${CMAKE_BINARY_DIR}/layer-headers/${id}/${header_name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${folder}/${header_name}\"\n")
    list(APPEND alone ${source})
  endforeach()
  if(alone)
    add_library(${name}_headers OBJECT ${alone})
    target_link_libraries(${name}_headers PRIVATE ${name})
    truss_target_options(${name}_headers)
  endif()
endfunction()

function(truss_layers)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "LEAVE_OUT_LAYERS;LEAVE_OUT")
  truss_read_layer_table()
  foreach(folder IN LISTS ARG_LEAVE_OUT_LAYERS)
    if(NOT folder IN_LIST TRUSS_LAYER_FOLDERS)
      message(FATAL_ERROR "truss_layers: ${folder} is not in ${TRUSS_LAYER_TABLE}")
    endif()
  endforeach()
  foreach(file IN LISTS ARG_LEAVE_OUT)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${file})
      message(FATAL_ERROR "truss_layers: there is no src/${file} to leave out")
    endif()
  endforeach()
  set(built "")
  foreach(folder IN LISTS TRUSS_LAYER_FOLDERS)
    if(folder IN_LIST ARG_LEAVE_OUT_LAYERS OR NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder})
      continue()
    endif()
    set(complete TRUE)
    foreach(used IN LISTS TRUSS_LAYER_USES_${folder})
      if(NOT used IN_LIST built)
        set(complete FALSE)
      endif()
    endforeach()
    if(complete)
      truss_layer(${folder} "${TRUSS_LAYER_USES_${folder}}" "${ARG_LEAVE_OUT}")
      list(APPEND built ${folder})
    endif()
  endforeach()
  set(TRUSS_LAYERS ${built} PARENT_SCOPE)
endfunction()
