# Cross-compiling for ARM64 Linux with Debian's aarch64-linux-gnu toolchain and its multiarch
# libraries, running what was built under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The toolchain's own C library (in /usr/aarch64-linux-gnu) goes with its dynamic loader: without
# LD_LIBRARY_PATH the loader finds the multiarch libc6:arm64 first, and a loader and C library of
# two builds hang in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
