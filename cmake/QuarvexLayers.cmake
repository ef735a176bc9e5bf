# The layers as the build has them. Included last by the top-level CMakeLists.txt, when every
# target exists, it writes QUARVEX_TARGET_MANIFEST (quarvex-targets.txt in the build folder):
# each of our targets with its type, its folder, its sources and the libraries it links, read
# from the targets' own properties. Two readers use it (scripts/target_graph.py):
# - the layer check, a step of every build: an #include "folder/file.h" must name a header of
#   the including target or of a target it links, directly or through others;
# - the dependency picture in README.md, which a test compares with the build's.
#
# A header belongs to the library that compiles the .cpp of the same name. A header without a
# .cpp belongs to the only library of its folder; in a folder of several libraries it is listed
# among its library's SOURCES (it compiles nothing there).

function(quarvex_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    quarvex_collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One "target NAME TYPE FOLDER" line, then its "source PATH" and "link NAME" lines; paths are
# relative to the source root. Targets from outside the tree (a GoogleTest built from source)
# and build steps without sources are left out.
function(quarvex_write_target_manifest path)
  quarvex_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside)
    if(type STREQUAL "UTILITY" OR NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH folder_name ${PROJECT_SOURCE_DIR} ${folder})
    string(APPEND text "target ${target} ${type} ${folder_name}\n")
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE in_tree)
      if(in_tree)
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND text "source ${source}\n")
      endif()
    endforeach()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link ${links})
      # Entries such as "::@(directory)" mark where a link was added, not what is linked.
      if(link AND NOT link MATCHES "^::@")
        string(APPEND text "link ${link}\n")
      endif()
    endforeach()
  endforeach()
  # Rewritten only when it changes, so an unchanged graph does not rerun the check.
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

quarvex_write_target_manifest(${QUARVEX_TARGET_MANIFEST})

# The check reruns when the graph, the script or any file it read last time changes (its
# depfile names them all).
if(QUARVEX_LAYER_CHECK)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(stamp ${PROJECT_BINARY_DIR}/layer-check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers.py
      --manifest ${QUARVEX_TARGET_MANIFEST} --source ${PROJECT_SOURCE_DIR}
      --stamp ${stamp} --depfile ${stamp}.d
    DEPENDS ${QUARVEX_TARGET_MANIFEST} ${PROJECT_SOURCE_DIR}/scripts/check-layers.py
      ${PROJECT_SOURCE_DIR}/scripts/target_graph.py
    DEPFILE ${stamp}.d
    COMMENT "Checking that every include points down the target graph"
    VERBATIM)
  add_custom_target(quarvex_layer_check ALL DEPENDS ${stamp})
endif()
