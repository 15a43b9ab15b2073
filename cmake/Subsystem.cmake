# The outermost sub-folders of folder that hold a CMakeLists.txt of their own:
# layers nested in another layer's folder.
function(tq_nested_layers folder out)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  set(nested)
  foreach(list_file ${lists})
    get_filename_component(inner ${list_file} DIRECTORY)
    list(APPEND nested ${inner})
  endforeach()
  # Only the outermost: a layer nested in a nested one is that one's concern.
  set(outermost)
  foreach(inner ${nested})
    set(inside FALSE)
    foreach(other ${nested})
      string(FIND "${inner}" "${other}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      list(APPEND outermost ${inner})
    endif()
  endforeach()
  set(${out} ${outermost} PARENT_SCOPE)
endfunction()

# Drops from the list in <var> every file below the folder.
function(tq_drop_files_below var folder)
  set(kept)
  foreach(file ${${var}})
    string(FIND "${file}" "${folder}/" at)
    if(NOT at EQUAL 0)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# One static library per subsystem folder. Sources are every .cpp in the folder
# (and its sub-folders, except those that are layers of their own), so adding
# a file needs no build edit.
#
# UNITY compiles the layer's sources in batches, several to a translation
# unit, which parses their common headers once. Their file-local names
# (anonymous namespaces, static functions) then share one scope: a source
# whose names clash with another's is named after NOT_IN_UNITY (file names
# relative to the layer's folder) and compiles on its own.
#
# tq_subsystem(<name> [DEPENDS <libs>...] [LINK <external libs>...]
#              [UNITY [NOT_IN_UNITY <files>...]])
function(tq_subsystem name)
  cmake_parse_arguments(ARG "UNITY" "" "DEPENDS;LINK;NOT_IN_UNITY" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tq_nested_layers(${CMAKE_CURRENT_SOURCE_DIR} nested)
  foreach(inner ${nested})
    tq_drop_files_below(sources ${inner})
  endforeach()
  if(NOT sources)
    # A subsystem with headers only still needs a library to hang its dependencies on.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tq_${name} STATIC ${sources})
  target_include_directories(tq_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(ARG_UNITY)
    set_target_properties(tq_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(alone ${ARG_NOT_IN_UNITY})
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  foreach(dep ${ARG_DEPENDS})
    if(NOT TARGET tq_${dep})
      # Layers are declared lowest first: a layer may only name one declared before it.
      message(FATAL_ERROR "Layer ${name} depends on ${dep}, which is not a lower layer")
    endif()
    target_link_libraries(tq_${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,tq_${dep}>")
  endforeach()
  if(ARG_LINK)
    target_link_libraries(tq_${name} PUBLIC ${ARG_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY TQ_SUBSYSTEMS tq_${name})
endfunction()

# The umbrella target. Every subsystem is linked whole, so that objects whose
# only job is to register a class from a static initialiser are never dropped.
function(tq_engine)
  get_property(subsystems GLOBAL PROPERTY TQ_SUBSYSTEMS)
  add_library(engine INTERFACE)
  string(REPLACE ";" "," listed "${subsystems}")
  target_link_libraries(engine INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${listed}>")
endfunction()

# Compiles each header of the tree as a translation unit of its own.
function(tq_header_check)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/*.h)
  set(units)
  foreach(h ${headers})
    string(MAKE_C_IDENTIFIER ${h} id)
    set(unit ${CMAKE_BINARY_DIR}/header_check/${id}.cpp)
    if(NOT EXISTS ${unit})
      file(WRITE ${unit} "#include \"${h}\"\n")
    endif()
    list(APPEND units ${unit})
  endforeach()
  if(units)
    add_library(header_check OBJECT ${units})
    get_property(subsystems GLOBAL PROPERTY TQ_SUBSYSTEMS)
    foreach(s ${subsystems})
      target_include_directories(header_check PRIVATE $<TARGET_PROPERTY:${s},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
  endif()
endfunction()
