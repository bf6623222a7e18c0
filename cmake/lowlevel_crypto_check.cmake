# The module is built on parts of libcrypto's low-level cipher and digest
# interface: DES's weak-key test, RC4, and the MD5 and SHA-1 contexts whose
# fields make their state strings. OpenSSL 3 marks that interface
# deprecated but still ships it; a libcrypto configured with no-deprecated, or
# without one of these algorithms, lacks it. Find that out here, with the names of
# what is missing, rather than as a compile error deep in the build.
include(CheckCXXSourceCompiles)

# What the module takes from libcrypto; the block ciphers, MD2 and RIPEMD-160
# are its own code.
set(OCELOT_LOWLEVEL_SYMBOLS
  "des.h:DES_is_weak_key" "rc4.h:RC4_set_key" "rc4.h:RC4"
  "md5.h:MD5_Init" "sha.h:SHA1_Init")

set(CMAKE_REQUIRED_INCLUDES ${OPENSSL_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${OPENSSL_CRYPTO_LIBRARY})
set(CMAKE_REQUIRED_DEFINITIONS -DOPENSSL_SUPPRESS_DEPRECATED)
set(CMAKE_REQUIRED_QUIET ON)
# First, that a program links against this libcrypto at all (a library built
# for a newer C library does not), so that its failure is not mistaken for a
# missing interface.
check_cxx_source_compiles("
  #include <openssl/crypto.h>
  int main() { return OpenSSL_version_num() == 0; }" OCELOT_LIBCRYPTO_LINKS)
if(NOT OCELOT_LIBCRYPTO_LINKS)
  message(FATAL_ERROR
    "A program cannot be compiled and linked against the libcrypto found (OpenSSL ${OPENSSL_VERSION}, "
    "${OPENSSL_CRYPTO_LIBRARY}); CMakeFiles/CMakeConfigureLog.yaml in the build directory says why.")
endif()

set(ocelot_missing "")
foreach(entry IN LISTS OCELOT_LOWLEVEL_SYMBOLS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 header)
  list(GET parts 1 symbol)
  # Taking the address needs both the declaration (absent from the headers
  # under no-deprecated) and the definition (absent from the library).
  check_cxx_source_compiles("
    #include <openssl/${header}>
    int main() { void (*volatile p)() = reinterpret_cast<void (*)()>(&${symbol}); return p == nullptr; }"
    OCELOT_HAVE_${symbol})
  if(NOT OCELOT_HAVE_${symbol})
    list(APPEND ocelot_missing "${symbol} (openssl/${header})")
  endif()
endforeach()
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)

if(ocelot_missing)
  list(JOIN ocelot_missing ", " ocelot_missing_text)
  message(FATAL_ERROR
    "The libcrypto found (OpenSSL ${OPENSSL_VERSION}, ${OPENSSL_CRYPTO_LIBRARY}) lacks its low-level "
    "cipher and digest interface, on which Ocelot is built. Missing: ${ocelot_missing_text}.\n"
    "That interface is deprecated in OpenSSL 3 but present in its default builds (Debian's and "
    "Ubuntu's libssl-dev among them); a libcrypto configured with no-deprecated, or without one of "
    "these algorithms, cannot be used. Point CMake at another build with -DOPENSSL_ROOT_DIR=<prefix>.")
endif()
message(STATUS "libcrypto low-level interface: found (OpenSSL ${OPENSSL_VERSION})")
