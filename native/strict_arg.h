// Arguments of the object layer: keys, IVs, data and state strings must be
// bytes-like (bytes, bytearray, memoryview, any contiguous buffer). Text,
// numbers and None are refused with a TypeError that names the argument;
// nothing is ever turned into bytes through str().
#pragma once
#include "module/byte_arg.h"

namespace ocelot::objects {

// False with the Python exception set. `function` and `argument` name the
// call and the argument in the message.
inline bool read_bytes(PyObject* object, ByteArg& out, const char* function, const char* argument) {
    int taken = out.take_byte_string(object);
    if (taken > 0) return true;
    if (taken == 0)
        PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be bytes-like, not %.50s", function, argument,
                     Py_TYPE(object)->tp_name);
    return false;
}

}  // namespace ocelot::objects
