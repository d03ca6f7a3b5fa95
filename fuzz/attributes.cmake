# The character record's stored forms: the plain attribute form, "<attribs>"
# (alone and inside an entity-stream block) and the actor status form.
foreach(reader IN ITEMS attributes attribs actorstatus)
  qel_fuzz(${reader} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${reader}.cpp
           DEPS game_core entity game_world stream file
           SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_attributes.cpp)
endforeach()
