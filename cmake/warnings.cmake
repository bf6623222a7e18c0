# The warnings every C++ file here is compiled with: the modules' build
# (CMakeLists.txt, where OCELOT_WERROR adds -Werror) and the core's native
# checks (tests/native/CMakeLists.txt, always with -Werror) read this one
# list, so that a file the checks accept is one the module's build accepts.
set(OCELOT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
