# 32-bit x86 build on a 64-bit Debian machine: the native compiler with -m32, and the
# libraries of the multiarch :i386 packages. The programs run on the build machine, so
# this is no cross build and the tests run as they are.

# -m32 belongs to the compiler command itself, so that flags set in a preset or on the
# command line replace nothing of it, and the linker steps get it too.
# The 64-bit time and file offsets match what the Windows target's _time64 family gives;
# without them time() ends in 2038.
set(CMAKE_C_COMPILER gcc -m32 -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
set(CMAKE_CXX_COMPILER g++ -m32 -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)

# The compiler's search folders do not name the multiarch triplet at -m32, so CMake would
# not derive it; with it, find_library and find_package look under lib/i386-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
