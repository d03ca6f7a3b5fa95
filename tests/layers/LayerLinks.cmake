# qel_write_layer_links(<file>)
#
# Writes what CMake makes of every product library's links, once the whole
# tree is read: a line "<target><TAB><folder><TAB><linked;...>" for each
# target named qel_*, its folder from the source root, its links as CMake
# resolves them (variables, generator expressions and every spelling of the
# commands already undone). The layer check reads it.
function(qel_write_layer_links file)
  set(folders ${CMAKE_SOURCE_DIR})
  set(content "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      if(target MATCHES "^qel_")
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
        string(APPEND content
               "${target}\t${relative}\t$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},LINK_LIBRARIES>>\n")
      endif()
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()
