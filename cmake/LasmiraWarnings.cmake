# Warnings are errors in our own code. Targets call lasmira_strict(target).
function(lasmira_strict target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
      -Wno-error=deprecated-declarations)
    # GCC 12 at -O3 (Release) reports impossible overlaps and overflows inside
    # std::string and std::vector ("P" + std::to_string(n); an insert after
    # reserve). The overlap report is pure noise; the others stay warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict -Wno-error=stringop-overflow
        -Wno-error=stringop-overread -Wno-error=array-bounds)
    endif()
  endif()
endfunction()

# Modules below the user interface never see QtWidgets: the guard header is
# force-included and an include fence shadows QtWidgets' global header.
function(lasmira_below_ui target)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE
      -include ${PROJECT_SOURCE_DIR}/src/model/no_widgets_guard.h)
  endif()
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/widget_fence)
endfunction()

# lasmira_module(name [LINKS deps...] SOURCES files...)
# Each module publishes its headers as "<name>/header.h" through its own
# include root (a link build/include/<name>/<name> -> src/<name>), so a module
# sees exactly the headers of the modules it links and no others.
function(lasmira_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} COPY_ON_ERROR SYMBOLIC)
  add_library(lasmira_${name} STATIC ${M_SOURCES})
  add_library(lasmira::${name} ALIAS lasmira_${name})
  target_include_directories(lasmira_${name} PUBLIC ${root})
  target_link_libraries(lasmira_${name} PUBLIC ${M_LINKS} PRIVATE ${M_PRIVATE_LINKS})
  lasmira_strict(lasmira_${name})
  if(NOT name STREQUAL "ui")
    lasmira_below_ui(lasmira_${name})
  endif()
endfunction()
