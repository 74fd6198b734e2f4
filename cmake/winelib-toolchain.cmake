# Build Win32 programs on Linux with Wine's winelib in "cygwin" mode: host glibc and
# libstdc++ underneath, Wine's Windows headers and import libraries on top.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER winegcc)
set(CMAKE_CXX_COMPILER wineg++)
set(CMAKE_C_FLAGS_INIT "-mcygwin")
set(CMAKE_CXX_FLAGS_INIT "-mcygwin")
set(CMAKE_EXECUTABLE_SUFFIX_C ".exe")
set(CMAKE_EXECUTABLE_SUFFIX_CXX ".exe")
# Without it find_package(GTest) misses the multiarch library folder.
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
