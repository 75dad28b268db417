# Warning flags for every target of the project (not for third-party code).
function(tavrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 false positives when optimising coroutines: moves of std::variant inside coroutine frames read as
  # maybe-uninitialized, and Asio's frame allocator (its own operator new/delete pair) as mismatched.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-mismatched-new-delete)
    # A unity build includes the sources into one file, so GCC takes each for a header and warns of every type
    # (a coroutine frame too) that holds something of an anonymous namespace: in a source file that is no fault.
    if(CMAKE_UNITY_BUILD)
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(TAVRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds every existing sub-directory of the list that holds a CMakeLists.txt, in order.
function(tavrix_add_modules)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
