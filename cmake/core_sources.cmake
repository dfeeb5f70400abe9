# The sources of emberflow_core, the program and the emulated PC, in one list for the native build
# (CMakeLists.txt) and the web page's (src/platform/web/CMakeLists.txt): EMBERFLOW_CORE_SOURCES, as
# absolute paths. A vector path's file compiles to nothing where its instructions do not exist.
set(EMBERFLOW_CORE_SOURCES
  src/math/tables.cpp
  src/math/noise.cpp
  src/fire/fields.cpp
  src/fire/fire_baseline.cpp
  src/fire/fire_avx2.cpp
  src/fire/fire_avx512.cpp
  src/fire/fire_neon.cpp
  src/fire/fire_reference.cpp
  src/fire/cooling.cpp
  src/fire/image.cpp
  src/fire/palette.cpp
  src/mesh/mesh.cpp
  src/mesh/mesh_baseline.cpp
  src/mesh/mesh_avx2.cpp
  src/mesh/mesh_avx512.cpp
  src/mesh/mesh_neon.cpp
  src/mesh/mesh_reference.cpp
  src/sparks/trail.cpp
  src/sparks/trail_baseline.cpp
  src/sparks/trail_avx2.cpp
  src/sparks/trail_reference.cpp
  src/sparks/sparks.cpp
  src/driver/demo.cpp
  src/driver/frame_paths.cpp
  src/driver/frame_reference.cpp
  src/vga/vga.cpp
)
get_filename_component(emberflowRoot ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
list(TRANSFORM EMBERFLOW_CORE_SOURCES PREPEND ${emberflowRoot}/)
