# What keeps a full build short: a faster linker where one is installed, precompiled Qt
# headers, and test programs compiled without optimisation. None changes what the programs
# do; every file still includes what it uses, so a build without them (VANTORA_PCH=OFF,
# plain ld) works the same.
include(CheckLinkerFlag)

option(VANTORA_PCH "Precompile the Qt headers" ON)
option(VANTORA_FAST_LINKER "Link with lld or gold when the compiler can" ON)
option(VANTORA_UNITY_TESTS "Compile the GoogleTest programs a few files at a time" ON)

if(VANTORA_FAST_LINKER)
  foreach(linker lld gold)
    check_linker_flag(CXX -fuse-ld=${linker} vantora_has_${linker})
    if(vantora_has_${linker})
      add_link_options(-fuse-ld=${linker})
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

set(vantora_pch_std <algorithm> <chrono> <cstdint> <deque> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <set> <span> <sstream> <string> <string_view> <thread> <vector>)
set(vantora_pch_qt <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFileDialog> <QHBoxLayout> <QLabel>
    <QLineEdit> <QMessageBox> <QPlainTextEdit> <QPushButton> <QRadioButton> <QString> <QTimer>
    <QTreeWidget> <QVBoxLayout> <QWidget>)

# vantora_precompile(target kind...): its own precompiled header of those kinds (std, qt), for
# the Qt libraries of many files. GoogleTest's headers are not worth one (its tests spend their
# time generating code), nor are programs of a few files (the header costs more than it saves).
function(vantora_precompile target)
  if(NOT VANTORA_PCH)
    return()
  endif()
  set(headers)
  foreach(kind ${ARGN})
    list(APPEND headers ${vantora_pch_${kind}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Test programs drive the optimised libraries; their own code (GoogleTest's macros above all)
# costs far more to optimise than it ever runs.
function(vantora_test_program target)
  target_compile_options(${target} PRIVATE -O0 -g1)
endfunction()

# vantora_unity_tests(target): compile the test files of a many-file GoogleTest program in
# batches, so each batch parses GoogleTest and the project's headers once. The files then share
# one translation unit: a helper two of them need lives in tests/support, and names private to
# a file stay distinct. Turn VANTORA_UNITY_TESTS off to see which file a clash comes from.
function(vantora_unity_tests target)
  if(VANTORA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
