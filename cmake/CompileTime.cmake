# Compile time: precompiled headers shared by every target of a kind, and unity batches.
#
# virmena_compile_time() runs once at the end of the top-level CMakeLists, when every target
# exists, so that a library, test binary or benchmark added later gets both without a line
# of its own.
#
# Precompiled headers. GCC uses a precompiled header only where every macro it was built with
# is defined alike, so there is one per kind of target, each built by a small target of its own
# that links just what all of its kind link:
#   core           the standard library and QtCore            (libraries and tools without widgets)
#   widgets        the above and the common QtWidgets headers (ui/ and every layer above it)
#   tests          core and GoogleTest                        (test binaries without widgets)
#   tests_widgets  widgets and GoogleTest                     (test binaries with widgets)
# A target takes the kind its links reach (Qt6::Widgets, GTest::gtest), so no layer below ui/
# sees a widget header it did not include itself. Only outside headers go in: a change to one
# of ours never rebuilds a precompiled header. A header that cannot be used is reported by
# -Winvalid-pch and the file is compiled without it (slower, still right).
#
# Unity batches. The .cpp files of a target are compiled VIRMENA_UNITY_BATCH at a time, through
# generated files that include them by relative path: ccache's base_dir then matches the same
# batch in every work tree (CMake's own UNITY_BUILD includes by absolute path, which never
# would). The files of a batch share one translation unit, so two of them defining the same
# name in an anonymous namespace (or as static) is a redefinition error naming both files;
# rename one, or leave the file out of batches with
#   set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# A whole target is left out with set_target_properties(t PROPERTIES VIRMENA_NO_UNITY ON).
# A file that includes its own .moc is always compiled alone (AUTOMOC scans it as a source).

option(VIRMENA_PCH "Precompiled headers (standard library, Qt, GoogleTest)" ON)
option(VIRMENA_UNITY "Compile the .cpp files of each target in batches" ON)
set(VIRMENA_UNITY_BATCH 6 CACHE STRING "Number of .cpp files compiled together in one unity batch")

set(_virmena_pch_std
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <optional> <set> <stdexcept> <string> <unordered_map> <utility> <vector>)
set(_virmena_pch_core
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QList> <QLocale> <QMap> <QObject> <QPointer> <QRegularExpression> <QSaveFile> <QSet>
  <QString> <QStringList> <QTimer> <QVariant>)
set(_virmena_pch_widgets
  <QAction> <QApplication> <QBoxLayout> <QCheckBox> <QCloseEvent> <QComboBox> <QDateEdit>
  <QDialog> <QEvent> <QFileDialog> <QGridLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit>
  <QMenu> <QMessageBox> <QPainter> <QPushButton> <QScrollBar> <QShortcut> <QSplitter>
  <QTableView> <QToolBar> <QToolButton> <QWidget>)
set(_virmena_pch_test <gtest/gtest.h> <QTemporaryDir> <QProcess>)
# <QTest> stays out: it tests QtTest's macros, and QT_TESTCASE_SOURCEDIR differs in every folder.

# The target that builds one kind's precompiled header.
function(_virmena_pch_producer kind)
  set(dir ${CMAKE_BINARY_DIR}/pch)
  file(CONFIGURE OUTPUT ${dir}/empty.cpp CONTENT "// the precompiled headers' own target: no code\n")
  add_library(virmena_pch_${kind} OBJECT ${dir}/empty.cpp)
  set_target_properties(virmena_pch_${kind} PROPERTIES AUTOMOC OFF)
  target_link_libraries(virmena_pch_${kind} PRIVATE ${ARGN})
endfunction()

# Every target defined in dir and below.
function(_virmena_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _virmena_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries a target links, through our own targets (imported ones are named, not entered).
function(_virmena_links target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      if(libs)
        foreach(l IN LISTS libs)
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
          if(NOT l MATCHES "^\\$<")
            list(APPEND todo ${l})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_virmena_unity target batch)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  get_target_property(bin_dir ${target} BINARY_DIR)
  set(cpps)
  foreach(s IN LISTS srcs)
    if(NOT s MATCHES "\\.cpp$" OR s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE file)
    if(NOT EXISTS ${file})
      continue()  # generated
    endif()
    get_source_file_property(skip ${file} DIRECTORY ${src_dir} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${file} DIRECTORY ${src_dir} GENERATED)
    if(skip OR generated)
      continue()
    endif()
    file(STRINGS ${file} own_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(own_moc)
      continue()
    endif()
    list(APPEND cpps ${file})
  endforeach()
  list(LENGTH cpps count)
  if(count LESS 2)
    return()
  endif()
  list(SORT cpps)
  set(dir ${bin_dir}/${target}_unity)
  set(index 0)
  set(n 0)
  set(content "")
  set(units)
  foreach(file IN LISTS cpps)
    file(RELATIVE_PATH rel ${dir} ${file})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR n "${n} + 1")
    list(APPEND units ${file})
    list(LENGTH units done)
    if(n EQUAL batch OR done EQUAL count)
      set(out ${dir}/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${out}
        CONTENT "// generated: these files of ${target} compiled as one unit (cmake/CompileTime.cmake)\n${content}")
      target_sources(${target} PRIVATE ${out})
      # GCC takes an included .cpp for a header and warns of every class there that uses a type of
      # the file's anonymous namespace: true of a header, not of these files
      set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON
        COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      math(EXPR index "${index} + 1")
      set(n 0)
      set(content "")
    endif()
  endforeach()
  set_source_files_properties(${cpps} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

function(virmena_compile_time)
  if(VIRMENA_PCH)
    _virmena_pch_producer(core Qt6::Core)
    target_precompile_headers(virmena_pch_core PRIVATE ${_virmena_pch_std} ${_virmena_pch_core})
    _virmena_pch_producer(widgets Qt6::Widgets)
    target_precompile_headers(virmena_pch_widgets PRIVATE
      ${_virmena_pch_std} ${_virmena_pch_core} ${_virmena_pch_widgets})
    if(TARGET GTest::gtest)
      _virmena_pch_producer(tests Qt6::Core GTest::gtest)
      target_precompile_headers(virmena_pch_tests PRIVATE
        ${_virmena_pch_std} ${_virmena_pch_core} ${_virmena_pch_test})
      _virmena_pch_producer(tests_widgets Qt6::Widgets GTest::gtest)
      target_precompile_headers(virmena_pch_tests_widgets PRIVATE
        ${_virmena_pch_std} ${_virmena_pch_core} ${_virmena_pch_widgets} ${_virmena_pch_test})
    endif()
  endif()

  _virmena_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR t MATCHES "^(virmena_pch_|fuzz_)")
      continue()
    endif()
    if(VIRMENA_UNITY)
      get_target_property(no_unity ${t} VIRMENA_NO_UNITY)
      if(NOT no_unity)
        _virmena_unity(${t} ${VIRMENA_UNITY_BATCH})
      endif()
    endif()
    if(VIRMENA_PCH)
      _virmena_links(${t} links)
      if(NOT "Qt6::Core" IN_LIST links AND NOT "Qt6::Gui" IN_LIST links AND NOT "Qt6::Widgets" IN_LIST links)
        continue()
      endif()
      set(kind core)
      if("Qt6::Widgets" IN_LIST links)
        set(kind widgets)
      endif()
      if(TARGET virmena_pch_tests AND ("GTest::gtest" IN_LIST links OR "GTest::GTest" IN_LIST links))
        if(kind STREQUAL "widgets")
          set(kind tests_widgets)
        else()
          set(kind tests)
        endif()
      endif()
      target_precompile_headers(${t} REUSE_FROM virmena_pch_${kind})
      # the headers are C++ only (platform/ has a C file)
      get_target_property(srcs ${t} SOURCES)
      get_target_property(src_dir ${t} SOURCE_DIR)
      foreach(s IN LISTS srcs)
        if(s MATCHES "\\.c$")
          cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE file)
          set_source_files_properties(${file} DIRECTORY ${src_dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
