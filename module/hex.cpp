#include "module/hex.h"

#include "module/byte_arg.h"
#include "module/pyref.h"

namespace ocelot::hex {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The value of a hex digit of either case, or -1.
int digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<unsigned char>(c | 0x20);   // ASCII letters to lower case; no digit is hit
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

PyObject* encode(const uint8_t* data, size_t n) {
    if (n > static_cast<size_t>(PY_SSIZE_T_MAX / 2)) return PyErr_NoMemory();
    PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(2 * n));
    if (!result) return nullptr;
    char* out = PyBytes_AS_STRING(result);
    for (size_t i = 0; i < n; ++i) {
        *out++ = kDigits[data[i] >> 4];
        *out++ = kDigits[data[i] & 15];
    }
    return result;
}

PyObject* str2hex(PyObject* object) {
    ByteArg in;
    int taken = in.take_byte_string(object);
    if (taken < 0) return nullptr;
    if (taken == 0) {
        PyErr_SetString(PyExc_TypeError, "str2hex() needs string argument");
        return nullptr;
    }
    return encode(in.data(), in.size());
}

PyObject* hex2str(PyObject* object) {
    ByteArg in;
    if (PyUnicode_Check(object)) {
        // A str is a string whatever its characters; one outside ASCII is
        // simply not a hex digit. Its length is counted in characters.
        if (!PyUnicode_IS_ASCII(object)) {
            bool odd = PyUnicode_GET_LENGTH(object) % 2;
            PyErr_SetString(odd ? PyExc_TypeError : PyExc_ValueError,
                            odd ? "need 2-digit hex string argument" : "argument contains non-hex characters");
            return nullptr;
        }
        in.take_ascii(object);
    } else {
        int taken = in.take_byte_string(object);
        if (taken < 0) return nullptr;
        if (taken == 0) {
            PyErr_SetString(PyExc_TypeError, "hex2str() needs string argument");
            return nullptr;
        }
    }
    auto n = static_cast<Py_ssize_t>(in.size());
    if (n % 2) {
        PyErr_SetString(PyExc_TypeError, "need 2-digit hex string argument");
        return nullptr;
    }
    PyRef result = PyRef::steal(PyBytes_FromStringAndSize(nullptr, n / 2));
    if (!result) return nullptr;
    auto* out = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(result.get()));
    const uint8_t* text = in.data();
    for (Py_ssize_t i = 0; i < n; i += 2) {
        int high = digit_value(text[i]);
        int low = high < 0 ? -1 : digit_value(text[i + 1]);
        if (low < 0) {
            PyErr_SetString(PyExc_ValueError, "argument contains non-hex characters");
            return nullptr;
        }
        *out++ = static_cast<uint8_t>(high << 4 | low);
    }
    return result.release();
}

}  // namespace ocelot::hex
