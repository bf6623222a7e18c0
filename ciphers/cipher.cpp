#include "ciphers/cipher.h"

#include <cstring>

#include "module/errors.h"

namespace ocelot {

namespace {
constexpr const char* kIvMessage = "need an init vector of length %i";
}

StreamCipher::StreamCipher(const ByteArg&, int mode) : mode_(mode) {}

PyObject* StreamCipher::encrypt(const ByteArg&) { return fail(PyExc_SystemError, "not supported"); }
PyObject* StreamCipher::decrypt(const ByteArg&) { return fail(PyExc_SystemError, "not supported"); }

BlockCipher::BlockCipher(const ByteArg& key, int mode, const ByteArg& iv) : StreamCipher(key, mode) {
    if (key.empty()) refuse(PyExc_ValueError, "empty key");
    if (mode == ECB) return;   // ECB never reads the IV, so it is not looked at
    if (!modes::known(mode)) refuse(PyExc_ValueError, "unsupported mode");
    if (iv.size() != kBlockBytes) refuse_format(PyExc_TypeError, kIvMessage, kBlockBytes);
    std::memcpy(chain_.iv, iv.data(), kBlockBytes);
}

PyObject* BlockCipher::reinit(const ByteArg& iv) {
    if (iv.size() != kBlockBytes) {
        PyErr_Format(PyExc_TypeError, kIvMessage, kBlockBytes);
        return nullptr;
    }
    std::memcpy(chain_.iv, iv.data(), kBlockBytes);
    chain_.cfb_position = 0;
    return new_none();
}

}  // namespace ocelot
