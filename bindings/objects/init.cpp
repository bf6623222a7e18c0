// ocelot_crypto._native: the object types of ocelot_crypto, on the same
// cipher and digest core as the flat module, which it neither imports nor changes.
#include "bindings/common/call_gate.h"
#include "bindings/common/python.h"
#include "bindings/objects/cipher_object.h"
#include "bindings/objects/hash_object.h"

namespace {
PyModuleDef kModule = {PyModuleDef_HEAD_INIT, "ocelot_crypto._native", nullptr, -1, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
}

PyMODINIT_FUNC PyInit__native() {
    if (!ocelot::gate::watch_forks()) return PyErr_NoMemory();
    PyObject* module = PyModule_Create(&kModule);
    if (!module) return nullptr;
    // The flat module's version, so that ocelot_crypto.__version__ is the same string without loading it.
    if (PyModule_AddStringConstant(module, "__version__", OCELOT_VERSION) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    if (!ocelot::objects::add_hash_types(module, "ocelot_crypto") || !ocelot::objects::add_cipher_types(module)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
